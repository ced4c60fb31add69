// The circulation queries of both report menus: every entry opens its window (the launchers
// after their condition dialog), the key and the pop-up reach the same entries, and a failing
// statement shows its error and opens no window.

#include "MainWindowFixture.h"
#include "uBaseCond.h"
#include "ScriptedPrintSeam.h"
#include "uBaseQuery.h"
#include "uPublic.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {
class QueryWindowsTest : public MainWindowTest {
protected:
    void seed() override { AppTitle = kAppTitle; }
    // Confirms the condition dialog of class `dialog` (none: no dialog), then notes the class,
    // title and caption of the window that shows and closes it.
    void expectWindow(TModalScript& script, const char* dialog, QString* shown)
    {
        // A null dialog means the entry opens its window directly, so only the window step is
        // scripted; with a dialog, the first step presses BtConfirm and the window step must come
        // after it, in that order.
        if (dialog)
            script.then(dialog, [](QWidget* w) { QTest::mouseClick(static_cast<TFrmBaseCond*>(w)->BtConfirm, Qt::LeftButton); });
        // The step names the base class TMDIBaseQuery, yet the text records
        // metaObject()->className(), so the concrete subclass is what gets compared; e.g.
        // "TFrmQryBorrow|借书查询|借书日期: 从2026-06-01 到 2026-06-15". Closing the window here leaves the
        // area empty for the next entry.
        script.then("TMDIBaseQuery", [shown](QWidget* w) {
            auto* q = static_cast<TMDIBaseQuery*>(w);
            *shown = QString::fromLatin1(w->metaObject()->className()) + u'|' + w->windowTitle() + u'|' + q->LbCaption->text();
            w->close();
        });
    }
};
} // namespace

// Twenty entries are checked, ten per report menu, with the second menu's windows under their own
// suffixed class names but the same titles and captions as the first menu's.
TEST_P(QueryWindowsTest, EveryEntryOfBothReportMenusOpensItsWindow)
{
    // The caption of every launcher whose condition dialog picks a date range; the return query
    // uses the same range under its own label.
    const QString month = QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15");
    // The caption of the entries that open without a dialog, which show a single day.
    const QString day = QStringLiteral("日期: 2026-06-15");
    struct Entry {
        const char* entry;
        const char* dialog;
        const char* window;
        const char* title;
        QString caption;
    };
    // Each row holds the entry name, its dialog class (null for none), the window class, the title
    // and the caption expected in LbCaption.
    const QList<Entry> entries{
        {"NQryBorrow", "TFrmBorrowCond", "TFrmQryBorrow", "借书查询", month},
        {"NQtyLent", "TFrmLentCond", "TFrmQryLent", "还书查询", QStringLiteral("还书日期: 从2026-06-01 到 2026-06-15")},
        {"NQryExcced", nullptr, "TFrmQryBorrowList", "逾期查询", day},
        {"NBorrowList", "TFrmBorrowOrderCond", "TFrmQryBorrowOrder", "读者排行榜", month},
        {"NBorrowList1", "TFrmBorrowOrderCond1", "TFrmQryBorrowOrder1", "借书排行榜", month},
        {"NQryOperator", "TFrmOperCond", "TFrmQryOperator", "操作员查询", month},
        {"NDayIn", nullptr, "TFrmQryDayIn", "每日进书", day},
        {"NDayBorrow", nullptr, "TFrmQryDayBorrow", "每日借阅", day},
        {"NDayLent", nullptr, "TFrmQryDayLent", "每日还书", day},
        {"NDayReject", nullptr, "TFrmQryDayReject", "每日报损", day},
        {"NQryBorrow1", "TFrmBorrowCond", "TFrmQryBorrow1", "借书查询", month},
        {"NQryLent1", "TFrmLentCond", "TFrmQryLent1", "还书查询", QStringLiteral("还书日期: 从2026-06-01 到 2026-06-15")},
        {"NQryExceed1", nullptr, "TFrmQryBorrowList1", "逾期查询", day},
        {"NBorrowListq", "TFrmBorrowOrderCond", "TFrmQryBorrowOrderq", "读者排行榜", month},
        {"NBorrowListq1", "TFrmBorrowOrderCond1", "TFrmQryBorrowOrderq1", "借书排行榜", month},
        {"NQryOperator1", "TFrmOperCond", "TFrmQryOperator1", "操作员查询", month},
        {"N37", nullptr, "TFrmQryDayIn1", "每日进书", day},
        {"N38", nullptr, "TFrmQryDayBorrow1", "每日借阅", day},
        {"N40", nullptr, "TFrmQryDayLent1", "每日还书", day},
        {"N39", nullptr, "TFrmQryDayReject1", "每日报损", day},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.entry);
        // ASSERT_NE stops this test on a missing entry before it could call through a null action.
        QAction* action = main->Entry(QString::fromLatin1(e.entry));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        QString shown;
        TModalScript script;
        expectWindow(script, e.dialog, &shown);
        // The modal dialog and the window run inside trigger(), so the script's steps have all run
        // by the time it returns.
        action->trigger();
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
        // Built in the same class|title|caption form as the string written by expectWindow.
        EXPECT_EQ(shown, QString::fromLatin1(e.window) + u'|' + QString::fromUtf8(e.title) + u'|' + e.caption);
        // No message text may have been recorded for this entry; on failure the last one is
        // printed.
        EXPECT_TRUE(seam.texts().isEmpty()) << seam.lastText().toStdString();
    }
}

// The shortcut must reach the same launcher as NQryBorrow, which is shown by its dialog
// TFrmBorrowCond appearing.
TEST_P(QueryWindowsTest, KeyAndPopUpShareTheEntries)
{
    // Ctrl+F7: the loan query's dialog; cancelled, no window follows.
    TModalScript script;
    // Cancelling leaves the script with just this one step, and the test requires that it
    // finished.
    script.then("TFrmBorrowCond", [](QWidget* w) { QTest::mouseClick(static_cast<TFrmBaseCond*>(w)->BtCancel, Qt::LeftButton); });
    QTest::keyClick(main.get(), Qt::Key_F7, Qt::ControlModifier);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    // The rankings' pop-up holds the menu's own entries.
    EXPECT_TRUE(main->PopupMenu2->actions().contains(main->Entry(QStringLiteral("NBorrowList"))));
    EXPECT_TRUE(main->PopupMenu1->actions().contains(main->Entry(QStringLiteral("NDayIn"))));
}

TEST_P(QueryWindowsTest, AFailingStatementShowsItsErrorAndNoWindow)
{
    // Without the view, the loan query's statement fails after its dialog is confirmed.
    db().execDirect(QStringLiteral("DROP VIEW QryBorrow"));
    bool windowShown = false;
    TModalScript script;
    script.then("TFrmBorrowCond", [](QWidget* w) { QTest::mouseClick(static_cast<TFrmBaseCond*>(w)->BtConfirm, Qt::LeftButton); });
    // windowShown is set only if a query window appears; the test expects it to stay false.
    script.then("TMDIBaseQuery", [&windowShown](QWidget* w) {
        windowShown = true;
        w->close();
    });
    main->Entry(QStringLiteral("NQryBorrow"))->trigger();
    EXPECT_FALSE(windowShown);
    // Exactly one box is shown: the statement's error.
    EXPECT_EQ(seam.shown.size(), 1);
}

// 借阅查询 → 确定 → 打印预览: the loan list's columns are wider than a portrait page, so the
// preview's page is landscape, and every date, code, ISBN, name and title prints whole.
TEST_P(QueryWindowsTest, TheLoanQuerysPreviewTurnsThePageAndPrintsEveryValueWhole)
{
    // A long title that any elided cell would cut short.
    const QString title = QStringLiteral("计算机程序设计艺术 第1卷 基本算法(第3版)");
    // One book, one reader and one loan of that book by that reader; the values go in as bound
    // parameters.
    db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, BookIsbn, CodeSet) VALUES ('TS2026000001', ?, '978-7-1112-3456-7', '1')"),
              {title});
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode, Isstop, BookQty, Department, TelDay) "
                             "VALUES ('R2026000001', '欧阳建国', '学生', ?, 1, '计算机科学与技术学院', '0471-69100001')"),
              {false});
    db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ReturnDate, RenewTimes) "
                             "VALUES ('TS2026000001', 'R2026000001', '借出', ?, ?, 0)"),
              {DateValue(QDate(2026, 6, 10)), DateValue(QDate(2026, 12, 31))});
    TScriptedPrintSeam printer;
    printer.pageSize = QSize();   // the paper the printout asks for
    TModalScript script;
    script.then("TFrmBorrowCond", [](QWidget* w) { QTest::mouseClick(static_cast<TFrmBaseCond*>(w)->BtConfirm, Qt::LeftButton); });
    // The window step triggers N4 and then closes the window; the checks below require that
    // exactly one preview call followed.
    script.then("TMDIBaseQuery", [](QWidget* w) {
        static_cast<TMDIBaseQuery*>(w)->N4->trigger();
        w->close();
    });
    main->Entry(QStringLiteral("NQryBorrow"))->trigger();
    EXPECT_TRUE(script.finished());
    // Exactly one call, "preview", so the page was only previewed and never printed directly.
    ASSERT_EQ(printer.calls, QStringList{QStringLiteral("preview")});
    ASSERT_TRUE(printer.page);
    // Width greater than height means the preview page is landscape.
    EXPECT_GT(printer.page->width(), printer.page->height());
    const QStringList texts = printer.page->allTexts();
    for (const QString& whole : {QStringLiteral("读者编号"), QStringLiteral("读者姓名"), QStringLiteral("借书日期"), QStringLiteral("应还日期"),
                                 QStringLiteral("R2026000001"), QStringLiteral("欧阳建国"), QStringLiteral("TS2026000001"), title,
                                 QStringLiteral("2026-06-10"), QStringLiteral("2026-12-31"), QStringLiteral("978-7-1112-3456-7"),
                                 QStringLiteral("计算机科学与技术学院"), QStringLiteral("0471-69100001")})
        EXPECT_TRUE(texts.contains(whole)) << whole.toStdString();
    // An elided cell would leave a '…' in its text, so no text may contain one.
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains(u'…')) << t.toStdString();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.lastText().toStdString();
}

// Each TEST_P above runs once for every engine this macro instantiates.
ZERDO_INSTANTIATE_ENGINES(QueryWindowsTest);
