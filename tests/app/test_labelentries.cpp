// The label window from its menu entry, and the reader cards from the reader list's button, as
// the program registers them.

#include "MainWindowFixture.h"
#include "ScriptedPrintSeam.h"
#include "uPrintBar.h"
#include "uPrintReaderCard.h"
#include "uReaderData.h"
#include "uReportActions.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

namespace {
// Fixture for both tests below. The macro at the end instantiates it once per engine.
class LabelEntryTest : public MainWindowTest {
protected:
    void seed() override
    {
        SetReportFolder(QStringLiteral(ZERDO_REPORT_DIR));
        // Two readers, R1 and R2, whose names the card test expects to find on the previewed page.
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R1', '张三', '学生'), ('R2', '李四', '学生')"));
    }
    void TearDown() override
    {
        // Undoes what seed and the tests changed. The main window is closed before the shared
        // outputs and report folder are cleared, so the next run starts from nothing.
        closeMain();
        ReaderListOutputs() = {};
        SetReportFolder({});
        MainWindowTest::TearDown();
    }
};
} // namespace

TEST_P(LabelEntryTest, TheLabelWindowOpensModallyFromItsEntry)
{
    ASSERT_TRUE(main->HasOpener(QStringLiteral("NBarcode")));
    ASSERT_TRUE(main->Entry(QStringLiteral("NBarcode"))->isEnabled());
    // Declared before the trigger, so the print calls made inside the modal window are recorded.
    TScriptedPrintSeam printer;
    bool seen = false;
    TModalScript script;
    // The window is modal, so trigger blocks until it closes. The script must be armed beforehand
    // and drives the window from inside: it sets the range 001 to 003, then clicks make, preview
    // and exit.
    script.then<TFrmPrintBar>([&](TFrmPrintBar* w) {
        seen = w->windowTitle() == QStringLiteral("打印条码书标");
        w->EditFrom->setText(QStringLiteral("001"));
        w->EditTo->setText(QStringLiteral("003"));
        w->Btmake->click();
        w->Btpreview->click();
        w->BtExit->click();
    });
    main->Entry(QStringLiteral("NBarcode"))->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    // Preview was the only call, made once, and page 0 holds the range's last code, 003.
    EXPECT_EQ(printer.calls, QStringList{QStringLiteral("preview")});
    EXPECT_TRUE(printer.page->texts(0).contains(QStringLiteral("003")));
}

TEST_P(LabelEntryTest, TheReaderListPrintsTheCardsOfItsReaders)
{
    main->Entry(QStringLiteral("NReaderSet"))->trigger();
    ASSERT_EQ(main->MdiClient->subWindowList().size(), 1);
    auto* list = qobject_cast<TFrmReaderData*>(main->MdiClient->subWindowList().first()->widget());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SBtCard->isEnabled());
    TScriptedPrintSeam printer;
    TModalScript script;
    script.then<TFrmPrintReaderCard>([&](TFrmPrintReaderCard* w) {
        w->SbtPreview->click();
        w->BtExit->click();
    });
    // The click blocks until the script's BtExit click closes the card window.
    list->SBtCard->click();
    EXPECT_TRUE(script.finished());
    ASSERT_EQ(printer.calls, QStringList{QStringLiteral("preview")});
    const QStringList texts = printer.page->texts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("张三")));
    EXPECT_TRUE(texts.contains(QStringLiteral("李四")));
}

// Runs each test once per engine.
ZERDO_INSTANTIATE_ENGINES(LabelEntryTest);
