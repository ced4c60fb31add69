// Qt's own dialogs in Chinese: the translation the program loads at start (whatever the
// system's language), the file dialogs and the input box of the program's message seam as the
// operator sees them, the folder each file dialog starts in, and a run without the translation.

#include "GuiScript.h"
#include "LookShots.h"
#include "uFileFolders.h"
#include "uStartup.h"
#include "uWidgetMsgSeam.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTranslator>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// Qt's English texts that the operator met in these dialogs.
const QStringList kEnglish{QStringLiteral("&Open"), QStringLiteral("Open"), QStringLiteral("&Save"), QStringLiteral("Save"),
                           QStringLiteral("Cancel"), QStringLiteral("OK"), QStringLiteral("&OK"), QStringLiteral("Look in:"),
                           QStringLiteral("File &name:"), QStringLiteral("Files of type:"), QStringLiteral("&Yes"),
                           QStringLiteral("&No")};

// The texts of a dialog's shown buttons and labels; a text that does not fit its control fails.
struct TShown {
    QStringList buttons;
    QStringList labels;
};

TShown shownTexts(QWidget* dialog)
{
    TShown shown;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        shown.buttons << b->text();
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
    }
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        shown.labels << l->text();
        EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
    }
    return shown;
}

void expectNoEnglish(const TShown& shown, const char* dialog)
{
    for (const QString& text : shown.buttons + shown.labels)
        EXPECT_FALSE(kEnglish.contains(text)) << dialog << ": " << text.toStdString();
}

QTranslator* installedTranslator()
{
    return QCoreApplication::instance()->findChild<QTranslator*>(QStringLiteral("QtTranslations"));
}

class QtChineseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // From Debian's qt6-translations-l10n, as the program loads it at start.
        ASSERT_TRUE(InstallQtTranslations());
        KeepFileFoldersIn({});
    }
    void TearDown() override
    {
        delete installedTranslator();
        KeepFileFoldersIn({});
    }
    static void write(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    TWidgetMsgSeam seam;   // the program's own dialogs
    QTemporaryDir dir;
};
} // namespace

TEST_F(QtChineseTest, TheSaveDialogSpeaksChineseAndStartsWhereTheLastExportWent)
{
    const QString existing = dir.filePath(QStringLiteral("借阅查询.xlsx"));
    write(existing);
    TFileRequest request(TFileKind::Export);
    request.caption = QStringLiteral("导出Excel");
    request.filter = QStringLiteral("Excel 文件 (*.xlsx);;所有文件 (*)");
    request.defaultSuffix = QStringLiteral("xlsx");

    // The first export: the documents folder; the name of a file there asks before replacing it.
    QString startedIn, question;
    TShown dialog, box;
    {
        TModalScript script;
        script.then<QFileDialog>([&](QFileDialog* dlg) {
            startedIn = dlg->directory().absolutePath();
            dialog = shownTexts(dlg);
            dlg->selectFile(existing);
            // Accepted from the event loop: the question it opens over the dialog is the next step.
            QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
        });
        script.then<QMessageBox>([&](QMessageBox* mb) {
            question = mb->text();
            box = shownTexts(mb);
            mb->button(QMessageBox::Yes)->click();
        });
        EXPECT_EQ(seam.saveFileName(request), existing);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
    }
    EXPECT_EQ(startedIn, DocumentsFolder());

    EXPECT_TRUE(dialog.buttons.contains(QStringLiteral("保存(&S)"))) << dialog.buttons.join(u'|').toStdString();
    EXPECT_TRUE(dialog.buttons.contains(QStringLiteral("取消"))) << dialog.buttons.join(u'|').toStdString();
    EXPECT_TRUE(dialog.labels.contains(QStringLiteral("文件名称(&N)："))) << dialog.labels.join(u'|').toStdString();
    expectNoEnglish(dialog, "save dialog");
    EXPECT_TRUE(question.contains(QStringLiteral("借阅查询.xlsx")));
    EXPECT_FALSE(question.contains(QStringLiteral("already exists"))) << question.toStdString();
    expectNoEnglish(box, "replace question");

    // The next export starts there; a report, another kind of file, still in the documents folder.
    for (const TFileKind kind : {TFileKind::Export, TFileKind::Report}) {
        TFileRequest next(kind);
        TModalScript again;
        again.then<QFileDialog>([&](QFileDialog* dlg) {
            startedIn = dlg->directory().absolutePath();
            dlg->reject();
        });
        EXPECT_TRUE(seam.saveFileName(next).isEmpty());
        EXPECT_TRUE(again.finished());
        EXPECT_EQ(startedIn, kind == TFileKind::Export ? QDir(dir.path()).absolutePath() : DocumentsFolder()) << int(kind);
    }
}

TEST_F(QtChineseTest, TheOpenDialogSpeaksChineseAndStartsInTheKindsOwnFolderFirst)
{
    const QString backups = QDir(dir.path()).absolutePath();
    write(dir.filePath(QStringLiteral("Bck20260615.HCB")));
    TFileRequest request(TFileKind::Backup);
    request.caption = QStringLiteral("选择备份文件");
    request.directory = backups;
    request.filter = QStringLiteral("备份文件 (*.HCB)");

    QString startedIn;
    TShown dialog;
    TModalScript script;
    script.then<QFileDialog>([&](QFileDialog* dlg) {
        startedIn = dlg->directory().absolutePath();
        dialog = shownTexts(dlg);
        dlg->reject();
    });
    EXPECT_TRUE(seam.openFileName(request).isEmpty());
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(startedIn, backups);
    EXPECT_TRUE(dialog.buttons.contains(QStringLiteral("打开(&O)"))) << dialog.buttons.join(u'|').toStdString();
    EXPECT_TRUE(dialog.buttons.contains(QStringLiteral("取消")));
    expectNoEnglish(dialog, "open dialog");
}

TEST_F(QtChineseTest, DatesShowInChineseWhateverTheMachinesLocale)
{
    // The tests run under LC_ALL=C.UTF-8, as on a machine set up in English: what the program
    // and Qt's dialogs write of a date follows China's way all the same.
    const QDate day(2026, 12, 13);
    EXPECT_EQ(QLocale().toString(day, QLocale::LongFormat), QStringLiteral("2026年12月13日星期日"));
    EXPECT_EQ(QLocale::system().language(), QLocale::Chinese);

    // The business date's picker: its calendar names the month in Chinese.
    {
        QDateEdit picker;
        picker.setCalendarPopup(true);
        picker.setDate(day);
        QCalendarWidget* calendar = picker.calendarWidget();
        calendar->show();
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text(), QStringLiteral("十二月"));
        SaveLook(*calendar, QStringLiteral("calendar-zh.png"));
    }

    // The file dialog's list in details: the date a file was changed.
    const QString file = dir.filePath(QStringLiteral("Bck20261213.HCB"));
    write(file);
    const QDateTime changed(day, QTime(9, 5));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    TFileRequest request(TFileKind::Backup);
    request.caption = QStringLiteral("选择备份文件");
    request.directory = dir.path();
    request.filter = QStringLiteral("备份文件 (*.HCB)");
    QString shownDate;
    TModalScript script;
    script.then<QFileDialog>([&](QFileDialog* dlg) {
        dlg->setViewMode(QFileDialog::Detail);
        auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const auto dateOf = [view]() -> QString {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                if (model->index(row, 0, view->rootIndex()).data() == QStringLiteral("Bck20261213.HCB"))
                    return model->index(row, 3, view->rootIndex()).data().toString();
            return {};
        };
        EXPECT_TRUE(WaitUntil([&] { return !dateOf().isEmpty(); }));
        shownDate = dateOf();
        dlg->resize(760, 420);
        SaveLook(*dlg, QStringLiteral("filedialog-dates.png"));
        dlg->reject();
    });
    EXPECT_TRUE(seam.openFileName(request).isEmpty());
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shownDate, QLocale(QLocale::Chinese, QLocale::China).toString(changed, QLocale::ShortFormat));
    EXPECT_FALSE(shownDate.contains(QStringLiteral("Dec"))) << shownDate.toStdString();
}

TEST_F(QtChineseTest, TheInputBoxOfTheTransferSpeaksChinese)
{
    TShown shown;
    TModalScript script;
    script.then<QInputDialog>([&](QInputDialog* box) {
        shown = shownTexts(box);
        QLineEdit* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QStringLiteral("B0001"));
        box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    QString code;
    EXPECT_TRUE(seam.inputText(QStringLiteral("请输入图书编号(条码号)"), QString(), &code, false));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(code, QStringLiteral("B0001"));
    EXPECT_EQ(shown.buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
    expectNoEnglish(shown, "input box");
}

// Without the translation file the program runs on with Qt's English texts.
TEST(QtTranslations, AMissingTranslationLeavesQtsEnglishTexts)
{
    QTemporaryDir empty;
    ASSERT_TRUE(InstallQtTranslations());
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    EXPECT_FALSE(InstallQtTranslations(empty.path()));
    EXPECT_EQ(installedTranslator(), nullptr);
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}
