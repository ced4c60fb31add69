// The statistics-by-class windows: the holdings opening on the top level and counting again
// by state and class, the class box with its lookup and its tree, the borrowing statistics'
// period kept across the tree and the chart, and the chart's items and kinds.

#include "../catalogue/ClassStatsFixture.h"
#include "AppDbTest.h"
#include "uBorrowStatChart.h"
#include "uDataSetModel.h"
#include "uQryBookDataS.h"
#include "uQryBorrowS.h"
#include "uQryBorrowqS.h"
#include "uQryMagzDataS.h"
#include "uSortSet.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"
#include "uVXChart.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace {

// Turns UTF-8 literals into a QStringList in the same order, so expected grid rows and legends
// with Chinese or ASCII text can be written inline, as in strings({"A 3 60.50"}).
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Each test starts on a database seeded by FillClassStatsLibrary, so every expected row below
// depends on that seed.
class ClassStatsWindowTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // A skipped engine or a failed base setup leaves no database to seed, so the seeding is
        // passed over.
        if (IsSkipped() || HasFatalFailure())
            return;
        FillClassStatsLibrary(db());
    }
    void TearDown() override
    {
        // PrintTitle is shared program state that a borrowing window sets when shown; emptying it
        // keeps one test's title from satisfying another test's check.
        PrintTitle.clear();
        AppDbTest::TearDown();
    }
    // "Sortcode n n ..." per grid row, the fields given after the class number.
    static QStringList rows(const TMDIBaseQuery& w, const QStringList& fields)
    {
        QStringList out;
        // Columns are found by field name through the window's model, not by position, so a
        // reordered layout still yields the same text; with {"BookQty","BookSum"} a row reads "A 3
        // 60.50".
        const int code = w.DBGridEh1Model->columnOfField(QStringLiteral("Sortcode"));
        for (int r = 0; r < w.DBGridEh1->model()->rowCount(); ++r) {
            QString row = w.DBGridEh1->model()->index(r, code).data().toString();
            for (const QString& f : fields)
                row += u' ' + w.DBGridEh1->model()->index(r, w.DBGridEh1Model->columnOfField(f)).data().toString();
            out << row;
        }
        return out;
    }
    static void typeClass(TQryClassStats& w, const QString& text)
    {
        // Select all, then Delete, clears the box as a user would before the new text is typed; an
        // empty `text` leaves the box empty. The SortKey checks later depend on the box reacting
        // to each typed change.
        w.EditSort->setFocus();
        w.EditSort->selectAll();
        QTest::keyClick(w.EditSort, Qt::Key_Delete);
        QTest::keyClicks(w.EditSort, text);
    }
    // F5 in the class box: the tree answers with `code` (empty: cancelled).
    void chooseClass(TQryClassStats& w, const QString& code, const QString& key)
    {
        TModalScript script;
        // The tree opens modally on F5, so the script answers it from inside: an empty code
        // rejects it, otherwise it sets the chosen class number and key and accepts.
        script.then<TFrmSortSet>([code, key](TFrmSortSet* tree) {
            if (code.isEmpty()) {
                tree->reject();
                return;
            }
            tree->SelSortCode = code;
            tree->SelSKey = key;
            tree->accept();
        });
        w.EditSort->setFocus();
        QTest::keyClick(w.EditSort, Qt::Key_F5);
        // finished() proves the tree was reached and answered; forcedClose() being false means the
        // script's answer, not a forced close, ended it.
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
    }
    void insertLayout(const QString& module, const QString& code, const QStringList& fields)
    {
        db().exec(QStringLiteral("INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES (?, ?)"), {module, code});
        int order = 0;
        for (const QString& f : fields)
            db().exec(QStringLiteral("INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, "
                                     "ColumnsLength, IsKey, IsVisible) VALUES (?, ?, ?, ?, 80, ?, ?)"),
                      {code, f, f, ++order, false, true});
    }
};

// The holdings windows are checked on quantity and sum; the borrowing windows are checked on their
// three counts.
const QStringList kHoldingFields{QStringLiteral("BookQty"), QStringLiteral("BookSum")};
const QStringList kLoanFields{QStringLiteral("BookQty"), QStringLiteral("BeQty"), QStringLiteral("NotQty")};

TEST_P(ClassStatsWindowTest, HoldingsOpenOnTheTopLevelAndCountAgainByStateAndClass)
{
    // The seeded layouts of both windows.
    TFrmQryBookDataS w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("馆藏图书分类统计"));
    EXPECT_EQ(w.TableCode, QStringLiteral("QryBookDataS"));
    // The state box opens empty, and the first listing counts every state.
    EXPECT_EQ(w.CmbState->currentText(), QString());
    // With no class typed, the top level is listed, including C with nothing held; LbQty matches
    // the three rows listed.
    EXPECT_EQ(rows(w, kHoldingFields), strings({"A 3 60.50", "B 1 5.00", "C 0 0.00"}));
    EXPECT_EQ(w.LbQty->text(), QStringLiteral("3"));

    struct Case {
        const char* sortCode;
        const char* state;
        std::vector<const char*> rows;
        const char* qty;
        const char* sum;
    };
    // The three state rows for A, 10.00, 20.00 and 30.50, add up to the 60.50 of the unfiltered
    // listing; "a" is matched as "A", and "QQ" or "A11" list nothing, which leaves a zero footer.
    const Case cases[] = {
        {"", "在馆", {"A 1 10.00", "B 1 5.00", "C 0 0.00"}, "2", "15.00"},
        {"", "外借", {"A 1 20.00", "B 0 0.00", "C 0 0.00"}, "1", "20.00"},
        {"", "报废", {"A 1 30.50", "B 0 0.00", "C 0 0.00"}, "1", "30.50"},
        {"A", "", {"A1 2 30.00", "A2 1 30.50"}, "3", "60.50"},
        {"a", "在馆", {"A1 1 10.00", "A2 0 0.00"}, "1", "10.00"},
        {"QQ", "", {}, "0", "0.00"},
        {"A11", "", {}, "0", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sortCode) + "/" + c.state);
        typeClass(w, QString::fromUtf8(c.sortCode));
        w.CmbState->setCurrentText(QString::fromUtf8(c.state));
        QTest::mouseClick(w.BtFind, Qt::LeftButton);
        QStringList expected;
        for (const char* r : c.rows)
            expected << QString::fromUtf8(r);
        EXPECT_EQ(rows(w, kHoldingFields), expected);
        // The footer adds up the rows shown.
        EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("BookQty")), QString::fromLatin1(c.qty));
        EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("BookSum")), QString::fromLatin1(c.sum));
    }
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
}

// A class number longer than any class's is refused before the count, and the counts shown stay;
// one as long as the column is counted (it names no class: nothing is listed).
TEST_P(ClassStatsWindowTest, AClassNumberLongerThanItsColumnIsRefusedAndTheCountsStay)
{
    TFrmQryBookDataS holdings;
    TFrmQryBorrowS borrowing;
    // Both windows share TQryClassStats, so the same refusal is checked on each through the base
    // pointer.
    for (TQryClassStats* w : {static_cast<TQryClassStats*>(&holdings), static_cast<TQryClassStats*>(&borrowing)}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        seam.clear();
        ShowActive(*w);
        const QStringList shown = rows(*w, {QStringLiteral("BookQty")});
        ASSERT_FALSE(shown.isEmpty());
        // 21 characters is one over the 20 the message names; the rows are compared with those
        // shown before to prove nothing was counted again, and focus returns to the box.
        typeClass(*w, QString(21, u'A'));
        QTest::mouseClick(w->BtFind, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("输入的类别超过20个字符！")});
        EXPECT_EQ(rows(*w, {QStringLiteral("BookQty")}), shown);
        EXPECT_EQ(w->focusWidget(), w->EditSort);
        seam.clear();
        QTest::keyClick(w->EditSort, Qt::Key_End);
        // End, then Backspace, leaves 20 'A's, exactly the length allowed. This is counted without
        // a message, but it matches no class, so the grid empties.
        QTest::keyClick(w->EditSort, Qt::Key_Backspace);
        QTest::mouseClick(w->BtFind, Qt::LeftButton);
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.texts().join(u'|').toStdString();
        EXPECT_TRUE(rows(*w, {QStringLiteral("BookQty")}).isEmpty());
        w->close();
    }
}

TEST_P(ClassStatsWindowTest, TheClassBoxLooksUpTypedNumbersAndTakesTheTreesChoice)
{
    TFrmQryMagzDataS w;
    ShowActive(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("馆藏期刊分类统计"));
    EXPECT_EQ(rows(w, kHoldingFields), strings({"A 1 2.00", "B 1 8.00", "C 0 0.00"}));
    EXPECT_EQ(w.SpeedButton1->toolTip(), QStringLiteral("点击按钮或按+/F5键选择设定数据"));
    typeClass(w, QStringLiteral("A1"));
    // A known class fills SortKey as it is typed; "A12" names none, so SortKey and ParentKey are
    // empty, while an empty box gives parent key "00" for the top level.
    EXPECT_EQ(w.SortKey, QStringLiteral("00010001"));
    typeClass(w, QStringLiteral("A12"));
    EXPECT_EQ(w.SortKey, QString());
    EXPECT_EQ(w.ParentKey(), QString());
    typeClass(w, QString());
    EXPECT_EQ(w.ParentKey(), QStringLiteral("00"));

    // The tree's choice fills both the box and SortKey, and focus comes back to the box.
    chooseClass(w, QStringLiteral("A"), QStringLiteral("0001"));
    EXPECT_EQ(w.EditSort->text(), QStringLiteral("A"));
    EXPECT_EQ(w.SortKey, QStringLiteral("0001"));
    EXPECT_EQ(w.focusWidget(), w.EditSort);
    // Cancelled: the box keeps its class.
    chooseClass(w, QString(), QString());
    EXPECT_EQ(w.EditSort->text(), QStringLiteral("A"));
    EXPECT_EQ(w.SortKey, QStringLiteral("0001"));
    QTest::mouseClick(w.BtFind, Qt::LeftButton);
    // A's subclasses with journal holdings: A1 has none, and A2 holds the one copy worth 2.00
    // counted under A at the top level.
    EXPECT_EQ(rows(w, kHoldingFields), strings({"A1 0 0.00", "A2 1 2.00"}));
}

TEST_P(ClassStatsWindowTest, BorrowingStatisticsOpenOnTheMonthAndKeepThePeriodAcrossTheTree)
{
    struct Window {
        std::function<TFrmQryBorrowS*()> make;
        const char* title;
        const char* printTitle;
        const char* layout;
        std::vector<const char*> month;
    };
    // Both windows are built through TFrmQryBorrowS pointers, so one loop checks their titles,
    // layout code, opening period, print title and month rows. Each is destroyed before the next
    // is made.
    const Window windows[] = {
        {[] { return new TFrmQryBorrowS; }, "图书借还分类统计", "图书借阅分类统计", "QryBorrowS", {"A 3 1 2", "B 0 0 0", "C 0 0 0"}},
        {[] { return new TFrmQryBorrowqS; }, "期刊借还分类统计", "期刊借阅分类统计", "QryBorrowqS", {"A 0 0 0", "B 1 0 1", "C 0 0 0"}},
    };
    for (const Window& win : windows) {
        SCOPED_TRACE(win.title);
        std::unique_ptr<TFrmQryBorrowS> w(win.make());
        ShowActive(*w);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(win.title));
        EXPECT_EQ(w->TableCode, QString::fromLatin1(win.layout));
        // In this seed the period opens from the month's first day to 2026-06-15, and the caption
        // repeats it.
        EXPECT_EQ(w->DateFrom->date(), QDate(2026, 6, 1));
        EXPECT_EQ(w->DateTo->date(), QDate(2026, 6, 15));
        EXPECT_EQ(w->LbCaption->text(), QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
        EXPECT_EQ(PrintTitle, QString::fromUtf8(win.printTitle));
        QStringList month;
        for (const char* r : win.month)
            month << QString::fromUtf8(r);
        EXPECT_EQ(rows(*w, kLoanFields), month);
    }

    TFrmQryBorrowS w;
    ShowActive(w);
    EXPECT_EQ(w.BtChart->text().trimmed(), QStringLiteral("统计图"));
    w.DateFrom->setDate(QDate(2026, 1, 1));
    // F5 opens the tree modally; ShowActive brings the window back before the period is checked.
    chooseClass(w, QStringLiteral("A"), QStringLiteral("0001"));
    ShowActive(w);
    // Back from the tree: the period typed stays.
    EXPECT_EQ(w.DateFrom->date(), QDate(2026, 1, 1));
    QTest::mouseClick(w.BtFind, Qt::LeftButton);
    EXPECT_EQ(w.LbCaption->text(), QStringLiteral("借书日期: 从2026-01-01 到 2026-06-15"));
    // In each expected row here, the last two counts add up to the first, as in A1 3 = 1 + 2.
    EXPECT_EQ(rows(w, kLoanFields), strings({"A1 3 1 2", "A2 0 0 0"}));
    EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("BookQty")), QStringLiteral("3"));
    // An empty period lists the level with nothing.
    w.DateFrom->setDate(QDate(2025, 1, 1));
    w.DateTo->setDate(QDate(2025, 12, 31));
    typeClass(w, QString());
    QTest::mouseClick(w.BtFind, Qt::LeftButton);
    EXPECT_EQ(rows(w, kLoanFields), strings({"A 0 0 0", "B 0 0 0", "C 0 0 0"}));
    EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("BookQty")), QStringLiteral("0"));
}

TEST_P(ClassStatsWindowTest, TheChartDrawsTheChosenItemAndKeepsItsKind)
{
    TFrmQryBorrowS w;
    ShowActive(w);
    w.DateFrom->setDate(QDate(2026, 1, 1));
    QTest::mouseClick(w.BtFind, Qt::LeftButton);   // A 3 1 2, B 1 1 0, C 0 0 0
    struct Seen {
        QString title;
        QStringList pie, bar, barOut, lineOut;
        int kind = 0;
        QString field;
    } seen;
    TModalScript script;
    // The chart is a modal dialog, so the script records what it shows into `seen` and closes it
    // with BtExit; the checks run after the click returns.
    script.then<TFrmBorrowStatChart>([&seen](TFrmBorrowStatChart* c) {
        seen.title = c->Chart->title();
        seen.pie = ChartLegendTexts(c->Chart);
        QTest::mouseClick(c->SbtType2, Qt::LeftButton);
        seen.bar = ChartLegendTexts(c->Chart);
        c->CmbItem->setFocus();
        QTest::keyClick(c->CmbItem, Qt::Key_Down);
        QTest::keyClick(c->CmbItem, Qt::Key_Down);
        seen.barOut = ChartLegendTexts(c->Chart);
        seen.kind = c->ChartKind;
        seen.field = c->ValueField;
        QTest::mouseClick(c->SbtType3, Qt::LeftButton);
        seen.lineOut = ChartLegendTexts(c->Chart);
        QTest::mouseClick(c->BtExit, Qt::LeftButton);
    });
    QTest::mouseClick(w.BtChart, Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    EXPECT_EQ(seen.title, QStringLiteral("统计图"));
    // The pie shares come from BookQty: A 3 and B 1 of 4 give 75% and 25%, and C 0%.
    EXPECT_EQ(seen.pie, strings({"A 75%", "B 25%", "C 0%"}));
    EXPECT_EQ(seen.bar, seen.pie);
    // SbtType2 set ChartKind to 2. Two Down presses chose NotQty, where A holds all 2, giving
    // 100%; SbtType3 keeps that legend.
    EXPECT_EQ(seen.kind, 2);
    EXPECT_EQ(seen.field, QStringLiteral("NotQty"));
    EXPECT_EQ(seen.barOut, strings({"A 100%", "B 0%", "C 0%"}));
    EXPECT_EQ(seen.lineOut, seen.barOut);
    // The grid stays where it was.
    EXPECT_EQ(rows(w, kLoanFields), strings({"A 3 1 2", "B 1 1 0", "C 0 0 0"}));
}

TEST_P(ClassStatsWindowTest, AChartOfAnEmptyPeriodShowsNoShareOfNothing)
{
    TFrmQryBorrowS w;
    ShowActive(w);
    w.DateFrom->setDate(QDate(2025, 1, 1));
    w.DateTo->setDate(QDate(2025, 1, 31));
    QTest::mouseClick(w.BtFind, Qt::LeftButton);
    // The chart is pointed straight at the window's query and fields. With an empty period every
    // BookQty is 0, yet each class is shown at 0%, and ChartKind starts at 1.
    TFrmBorrowStatChart chart(&w);
    chart.DsChart = w.ADOQueryBill;
    chart.LabelField = QStringLiteral("Sortcode");
    chart.ValueField = QStringLiteral("BookQty");
    ShowActive(chart);
    EXPECT_EQ(chart.ChartKind, 1);
    EXPECT_EQ(ChartLegendTexts(chart.Chart), strings({"A 0%", "B 0%", "C 0%"}));
}

} // namespace

// Runs these TEST_P cases for each engine parameter the macro supplies.
ZERDO_INSTANTIATE_ENGINES(ClassStatsWindowTest);
