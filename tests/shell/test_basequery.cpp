// The query result window base: its tool bar and panels, the layout's columns, the count and
// the sums of the rows, sorting by a title click, the layout menu, the printout with its page
// header, help and closing.

#include "AppDbTest.h"
#include "RecordingDevice.h"
#include "ScriptedPrintSeam.h"
#include "uBaseQuery.h"
#include "uDataSetModel.h"
#include "uGridLayout.h"
#include "uGridPrinter.h"
#include "uSetInterface.h"
#include "uSheetReader.h"
#include "uSqlDataSet.h"
#include "uSysParams.h"
#include "uTableFooter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// A loans query as the descendants build one: the base first, then the help topic, the footer
// and the statement with the window's condition.
class TQryLoans : public TMDIBaseQuery {
public:
    // The object name decides the layout: SetUp maps the module code 'FrmQryLoans' to the table
    // code 'QLoans', so the default name finds the five layout rows. Any other name, such as
    // 'FrmQryOther', finds no layout.
    explicit TQryLoans(const QString& name = QStringLiteral("FrmQryLoans"))
    {
        setObjectName(name);
        setWindowTitle(QStringLiteral("借书查询"));
    }

    TSqlCondition nextCondition;       // what the condition dialog would answer
    TSqlCondition conditionAfterBase;  // Condition as the base search button left it
    // With the default 0, RunQuery passes an empty key field and a size of 0 to SetPaging. The
    // tests that set it, to 100, 40 or 2, expect the grid to hold fewer rows than the table while
    // CanFetchMore is still true.
    int pageSize = 0;                  // > 0: the rows are read a page at a time

    // The base runs first, so everything it prepares exists before the help topic and the footer's
    // label and sum field are set. RunQuery comes last, so the first opening already has a footer
    // to total.
    void InitForm() override
    {
        TMDIBaseQuery::InitForm();
        HelpTopic = THelpTopic::Queries;
        DBGridEh1Footer->SetFooterText(QStringLiteral("Code"), QStringLiteral("合计"));
        DBGridEh1Footer->SetFooterSum(QStringLiteral("ExceedFund"));
        RunQuery();
    }
    // The base handler must run before conditionAfterBase is taken; the tests expect the base to
    // leave Condition empty. Only then is nextCondition put in and the query run again, so the new
    // result is counted and summed afresh.
    void BtFindClick() override
    {
        TMDIBaseQuery::BtFindClick();
        conditionAfterBase = Condition;
        Condition = nextCondition;
        RunQuery();
    }
    // The data set is closed before the statement and paging are set, and opened again only after
    // both. For example, pageSize 100 pages on the key 'Id', while 0 passes an empty key and turns
    // paging off.
    void RunQuery()
    {
        ADOQueryBill->Close();
        ADOQueryBill->SetSelect(QStringLiteral("SELECT Id, Code, Rcode, State, BorrowDate, ExceedFund FROM Borrowinfo"),
                                Condition, QStringLiteral("Id"));
        ADOQueryBill->SetPaging(pageSize > 0 ? QStringLiteral("Id") : QString(), pageSize);
        ADOQueryBill->Open();
    }
};

// A statistics window: it sets the printed title whenever it becomes active.
class TQryStats : public TQryLoans {
public:
    // PrintTitle is a shared value outside the window; TearDown clears it. The printout test
    // leaves a title in it before a plain TQryLoans shows and expects that title not to be
    // printed, so only this activation handler makes a title appear.
    void FormActivate() override
    {
        TQryLoans::FormActivate();
        PrintTitle = QStringLiteral("图书借阅分类统计");
    }
};

// A parameterized fixture. Each TEST_P case runs once for every parameter that
// ZERDO_INSTANTIATE_ENGINES provides at the end of the file.
class QueryWindowTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        // When the base skipped the test or failed fatally, there is no database to fill, so the
        // inserts below are not tried.
        if (IsSkipped() || HasFatalFailure())
            return;
        // State is the only row stored as invisible, so the grid shows four of the five layout
        // columns, in TableOrder order.
        db().exec(QStringLiteral("INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES ('FrmQryLoans', 'QLoans')"));
        layoutRow(QStringLiteral("Code"), QStringLiteral("图书编号"), 1, 90, true);
        layoutRow(QStringLiteral("Rcode"), QStringLiteral("读者编号"), 2, 80, true);
        layoutRow(QStringLiteral("State"), QStringLiteral("状态"), 3, 48, false);
        layoutRow(QStringLiteral("BorrowDate"), QStringLiteral("借书日期"), 4, 84, true);
        layoutRow(QStringLiteral("ExceedFund"), QStringLiteral("罚款金额"), 5, 70, true);
    }
    void TearDown() override
    {
        // PrintTitle, CorpName and the help folder live beyond one window. They are reset here so
        // one test's values never reach the next.
        PrintTitle.clear();
        CorpName.clear();
        SetHelpFolder({});
        AppDbTest::TearDown();
    }
    void layoutRow(const QString& field, const QString& caption, int order, int width, bool visible)
    {
        // IsKey is always stored false. TableOrder gives the column's place, and ColumnsLength
        // gives its width in pixels as columns() reports it.
        db().exec(QStringLiteral("INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, ColumnsLength, IsKey, IsVisible) "
                                 "VALUES ('QLoans', ?, ?, ?, ?, ?, ?)"),
                  {field, caption, order, width, false, visible});
    }
    void loan(const QString& code, const QString& reader, const QVariant& fine, const QString& state = QStringLiteral("已还"))
    {
        // Every loan is dated 2026-06-01 through DateValue. A null QVariant fine is stored as no
        // value; the sum test expects such a row to add nothing to the total.
        db().exec(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ExceedFund) VALUES (?, ?, ?, ?, ?)"),
                  {code, reader, state, DateValue(QDate(2026, 6, 1)), fine});
    }
    // "field|title|width" of the columns the grid shows, left to right; field names in lower
    // case, as PostgreSQL names result columns.
    static QStringList columns(const TMDIBaseQuery& w)
    {
        QStringList out;
        const QHeaderView* h = w.DBGridEh1->horizontalHeader();
        // Walking visual positions and mapping each to its logical section reports dragged columns
        // in screen order. Hidden sections, such as State, are left out.
        for (int v = 0; v < h->count(); ++v) {
            const int s = h->logicalIndex(v);
            if (h->isSectionHidden(s))
                continue;
            out << w.DBGridEh1->model()->headerData(s, Qt::Horizontal, TDataSetModel::FieldNameRole).toString().toLower() + u'|' +
                       w.DBGridEh1->model()->headerData(s, Qt::Horizontal).toString() + u'|' +
                       QString::number(w.DBGridEh1->columnWidth(s));
        }
        return out;
    }
    // The values of a field, top down, as the grid shows them.
    static QStringList values(const TMDIBaseQuery& w, const QString& field)
    {
        QStringList out;
        // Only the rows the model already holds are read, so for a paged result this is the
        // fetched part and not the whole table.
        const int c = w.DBGridEh1Model->columnOfField(field);
        for (int r = 0; r < w.DBGridEh1->model()->rowCount(); ++r)
            out << w.DBGridEh1->model()->index(r, c).data().toString();
        return out;
    }
    static void clickTitle(TMDIBaseQuery& w, const QString& field)
    {
        QHeaderView* h = w.DBGridEh1->horizontalHeader();
        const int s = w.DBGridEh1Model->columnOfField(field);
        // The click lands in the middle of the section, in viewport coordinates. This hits the
        // title wherever the section has been moved or resized.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2));
    }
    void saveCorpName(const QString& name)
    {
        // The second load brings the updated name into the in-memory parameters; CorpName is the
        // value the printout's first header line is expected to show.
        LoadSystemParameters(Db());
        db().exec(QStringLiteral("UPDATE AcctInfo SET CorpName = ?"), {name});
        LoadSystemParameters(Db());
    }

    // The scripted print seam records each call ('preview' or 'print'), the page count and the
    // drawn pages. printAnswer stands for the print dialog's answer, and pageSize for the paper
    // offered.
    TScriptedPrintSeam printSeam;
};

// These are the four visible layout rows in TableOrder order, with their widths. State is missing
// because its IsVisible is false.
const QStringList kLayoutColumns{QStringLiteral("code|图书编号|90"), QStringLiteral("rcode|读者编号|80"),
                                 QStringLiteral("borrowdate|借书日期|84"), QStringLiteral("exceedfund|罚款金额|70")};
} // namespace

TEST_P(QueryWindowTest, ShowsItsToolBarPanelsAndTheColumnsOfItsLayout)
{
    TQryLoans w;
    w.ConditionCaption = QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15");
    ShowActive(w);
    EXPECT_EQ(w.TableCode, QStringLiteral("QLoans"));
    EXPECT_EQ(columns(w), kLayoutColumns);
    // Column titles are expected to be centred.
    EXPECT_EQ(w.DBGridEh1->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(w.LbCaption->text(), QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("共"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("条记录"));

    struct Button {
        QToolButton* button;
        const char* caption;
        const char* hint;
    };
    const Button buttons[] = {
        {w.BtFind, " 查询(&F) ", "按条件进行查询,,快捷键[Alt+F]"},
        {w.BtPrint, " 打印(&P) ", "打印表格数据,快捷键[Alt+P]"},
        {w.BtInterface, " 界面(&I) ", "界面显示控制及保存,,快捷键[Alt+I]"},
        {w.BtExit, " 关闭(&E) ", "关闭本窗口,快捷键[Alt+E]"},
        {w.BtHelp, " 帮助(&H) ", "显示当前帮助,快捷键[Alt+H]"},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        // Every button except BtHelp is expected to be visible. Help is still reached through F1,
        // as the last fixture test shows.
        EXPECT_EQ(b.button->isVisible(), b.button != w.BtHelp) << b.caption;
    }
    EXPECT_EQ(w.BtPrint->menu(), w.PopupMenu1);
    EXPECT_EQ(w.BtInterface->menu(), w.PopupMenu2);
    QStringList printEntries, layoutEntries;
    for (const QAction* a : w.PopupMenu1->actions())
        printEntries << a->text();
    for (const QAction* a : w.PopupMenu2->actions())
        layoutEntries << a->text();
    EXPECT_EQ(printEntries, (QStringList{QStringLiteral("打印报表"), QStringLiteral("打印预览"), QStringLiteral("导出Excel")}));
    EXPECT_EQ(layoutEntries, (QStringList{QStringLiteral("界面保存"), QStringLiteral("界面控制")}));
    EXPECT_TRUE(w.N1->isEnabled());
    EXPECT_TRUE(w.N7->isEnabled());

    for (const QWidget* p : {static_cast<QWidget*>(w.Panel1), static_cast<QWidget*>(w.Panel2)})
        EXPECT_EQ(p->palette().color(QPalette::Window), QColor(255, 242, 222));
    EXPECT_EQ(w.ToolBar1->palette().color(QPalette::Window), QColor(157, 231, 255));
    EXPECT_TRUE(w.DBGridEh1->styleSheet().contains(QColor(157, 231, 255).name()));
    EXPECT_EQ(w.DBGridEh1->editTriggers(), QAbstractItemView::NoEditTriggers);
    // No message box may appear while the window opens.
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(QueryWindowTest, CountsAndSumsTheRowsOfEachQuery)
{
    struct Case {
        const char* what;
        QList<QVariant> fines;
        const char* count;
        const char* sum;
    };
    // An empty result still shows a count of 0 and a sum of '0.00'. In the second case the null
    // fine adds nothing: 1.5 + 2.25 = 3.75.
    const Case cases[] = {
        {"no rows", {}, "0", "0.00"},
        {"three rows, one without a fine", {QStringLiteral("1.5"), QStringLiteral("2.25"), QVariant()}, "3", "3.75"},
    };
    for (const Case& c : cases) {
        // The table is emptied and a new window is built for each case, so counts and sums never
        // carry over.
        db().exec(QStringLiteral("DELETE FROM Borrowinfo"));
        for (int i = 0; i < c.fines.size(); ++i)
            loan(QStringLiteral("B%1").arg(i + 1), QStringLiteral("R%1").arg(i + 1), c.fines[i]);
        TQryLoans w;
        ShowActive(w);
        EXPECT_EQ(w.LbQty->text(), QString::fromUtf8(c.count)) << c.what;
        EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("ExceedFund")), QString::fromUtf8(c.sum)) << c.what;
        EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("Code")), QStringLiteral("合计")) << c.what;
        EXPECT_FALSE(w.DBGridEh1Footer->isHidden()) << c.what;
    }

    // The search button: the base empties the condition, the new query counts and sums again.
    TQryLoans w;
    // The condition is set before ShowActive, so the first RunQuery in InitForm already filters.
    // The last case left B1 (1.5), B2 (2.25) and B3 (null), so this gives a count of 1 and a sum
    // of 1.50.
    w.Condition = TSqlCondition(QStringLiteral("Code = ?"), {QStringLiteral("B1")});
    ShowActive(w);
    EXPECT_EQ(w.LbQty->text(), QStringLiteral("1"));
    EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("ExceedFund")), QStringLiteral("1.50"));
    w.nextCondition = TSqlCondition(QStringLiteral("Code <> ?"), {QStringLiteral("B1")});
    // The base empties Condition, then the override applies Code <> B1. This leaves B2 and B3: a
    // count of 2 and a sum of 2.25 + 0.
    QTest::mouseClick(w.BtFind, Qt::LeftButton);
    EXPECT_TRUE(w.conditionAfterBase.isEmpty());
    EXPECT_EQ(w.LbQty->text(), QStringLiteral("2"));
    EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("ExceedFund")), QStringLiteral("2.25"));
    EXPECT_EQ(columns(w), kLayoutColumns);
}

TEST_P(QueryWindowTest, AWindowWithoutALayoutRowShowsNoColumnsAndNoMessage)
{
    loan(QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("1"));
    // 'FrmQryOther' has no ModuleTable row, so there is no table code. The layout has zero columns
    // and none of the query's six fields is shown.
    TQryLoans w(QStringLiteral("FrmQryOther"));
    ShowActive(w);
    EXPECT_TRUE(w.TableCode.isEmpty());
    EXPECT_EQ(w.GridLayout().ColumnCount(), 0);
    EXPECT_TRUE(columns(w).isEmpty());
    EXPECT_EQ(w.LbQty->text(), QStringLiteral("1"));   // the query ran all the same
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(QueryWindowTest, ATitleClickSortsAscendingAndASecondClickKeepsItAscending)
{
    loan(QStringLiteral("B2"), QStringLiteral("r2"), QVariant());
    loan(QStringLiteral("B3"), QStringLiteral("R1"), QVariant());
    loan(QStringLiteral("B1"), QStringLiteral("R3"), QVariant());
    TQryLoans w;
    ShowActive(w);
    // Before any click the rows keep the order they were inserted in: B2, B3, B1.
    EXPECT_EQ(values(w, QStringLiteral("Code")), (QStringList{u"B2"_s, u"B3"_s, u"B1"_s}));
    // Rcode is widened before sorting so that the last check can show the sort kept the operator's
    // width.
    w.DBGridEh1->setColumnWidth(w.DBGridEh1Model->columnOfField(QStringLiteral("Rcode")), 120);

    clickTitle(w, QStringLiteral("Rcode"));
    // Here 'r2' sits between 'R1' and 'R3', so the order is expected to ignore case. In plain
    // code-point order the lower-case 'r2' would come last.
    EXPECT_EQ(values(w, QStringLiteral("Rcode")), (QStringList{u"R1"_s, u"r2"_s, u"R3"_s}));
    // A second click on the same title does not turn the order to descending.
    clickTitle(w, QStringLiteral("Rcode"));
    EXPECT_EQ(values(w, QStringLiteral("Rcode")), (QStringList{u"R1"_s, u"r2"_s, u"R3"_s}));
    clickTitle(w, QStringLiteral("Code"));
    EXPECT_EQ(values(w, QStringLiteral("Code")), (QStringList{u"B1"_s, u"B2"_s, u"B3"_s}));
    // Sorting keeps the columns as the operator left them.
    EXPECT_EQ(columns(w).value(1), QStringLiteral("rcode|读者编号|120"));
    EXPECT_EQ(columns(w).size(), 4);
}

TEST_P(QueryWindowTest, TheLayoutMenuSavesTheGridAndRebuildsOnlyWhenTheDialogSaved)
{
    loan(QStringLiteral("B1"), QStringLiteral("R1"), QVariant());
    TQryLoans w;
    ShowActive(w);

    // "界面保存" after dragging the fine to the front and a new query: the operator's layout.
    QHeaderView* h = w.DBGridEh1->horizontalHeader();
    // The fine column is dragged from its place to the front. The new query that follows must not
    // undo the drag before the layout is saved.
    h->moveSection(h->visualIndex(w.DBGridEh1Model->columnOfField(QStringLiteral("ExceedFund"))), 0);
    QTest::mouseClick(w.BtFind, Qt::LeftButton);
    w.NSaveLayout->trigger();
    const auto order = [&](const char* field) {
        return db().scalar(QStringLiteral("SELECT TableOrder FROM TableStructure WHERE TableCode = 'QLoans' AND ColumnsCode = ?"),
                           {QString::fromLatin1(field)}).toInt();
    };
    // The saved TableOrder follows the screen: the fine becomes 1 and Code moves to 2. State,
    // which is not shown, keeps 3.
    EXPECT_EQ(order("ExceedFund"), 1);
    EXPECT_EQ(order("Code"), 2);
    EXPECT_EQ(order("State"), 3);   // not shown: keeps its place
    const QStringList saved = columns(w);

    // "界面控制" cancelled: the columns stay as they are.
    {
        // TModalScript drives the modal dialog when it opens. Here row 1 is unchecked and BitBtn2
        // is pressed, which must leave the grid unchanged.
        TModalScript script;
        script.then<TFrmSetInterface>([](TFrmSetInterface* dlg) {
            dlg->DBGridEh1->item(1, 1)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
        });
        w.NEditLayout->trigger();
        // finished() shows that the dialog really opened and the script ran to its end.
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(columns(w), saved);

    // Confirmed: the hidden column goes at once; its field stays in the query.
    {
        TModalScript script;
        script.then<TFrmSetInterface>([](TFrmSetInterface* dlg) {
            // Row 1 holds Code because the saved order now puts the fine in row 0.
            EXPECT_EQ(dlg->DBGridEh1->item(1, 0)->text(), QStringLiteral("图书编号"));
            dlg->DBGridEh1->item(1, 1)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        });
        w.NEditLayout->trigger();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(columns(w), (QStringList{QStringLiteral("exceedfund|罚款金额|70"), QStringLiteral("rcode|读者编号|80"),
                                       QStringLiteral("borrowdate|借书日期|84")}));
    // Hiding a column changes only the grid. The field is still read by the query.
    EXPECT_NE(w.ADOQueryBill->FindField(QStringLiteral("Code")), nullptr);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(QueryWindowTest, ThePrintoutCarriesTheLibraryNameTheTitleAndTheCondition)
{
    loan(QStringLiteral("B1"), QStringLiteral("R1"), QStringLiteral("1.5"));
    loan(QStringLiteral("B2"), QStringLiteral("R2"), QStringLiteral("2.25"));
    saveCorpName(QStringLiteral("城东图书馆"));
    const QString condition = QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15");
    QTemporaryDir dir;
    // The seam writes the preview to this PDF. The size check below confirms that something was
    // drawn.
    printSeam.pdfFile = dir.filePath(QStringLiteral("print.pdf"));

    struct Case {
        bool statistics;
        const char* title;
    };
    for (const Case& c : {Case{false, ""}, Case{true, "图书借阅分类统计"}}) {
        // A title left behind by an earlier statistics window is not printed by another window.
        PrintTitle = QStringLiteral("图书借阅分类统计");
        // Both kinds are held as TQryLoans. Only TQryStats sets the printed title on activation.
        std::unique_ptr<TQryLoans> w = c.statistics ? std::make_unique<TQryStats>() : std::make_unique<TQryLoans>();
        w->ConditionCaption = condition;
        ShowActive(*w);
        // Calls recorded while the window showed are dropped, so only the one N4 makes is checked.
        printSeam.calls.clear();
        w->N4->trigger();
        ASSERT_EQ(printSeam.calls, QStringList{QStringLiteral("preview")});
        ASSERT_EQ(printSeam.pages, 1);
        EXPECT_TRUE(printSeam.pdfWritten);
        EXPECT_GT(QFileInfo(printSeam.pdfFile).size(), 0);

        // The expected order is the library name, the title (for statistics only), the condition,
        // the four visible titles, each row's values and the footer. The footer total is 1.50 +
        // 2.25 = 3.75; State is not printed.
        QStringList expected{QStringLiteral("城东图书馆")};
        if (c.statistics)
            expected << QString::fromUtf8(c.title);
        expected << condition << QStringLiteral("图书编号") << QStringLiteral("读者编号") << QStringLiteral("借书日期")
                 << QStringLiteral("罚款金额") << QStringLiteral("B1") << QStringLiteral("R1") << QStringLiteral("2026-06-01")
                 << QStringLiteral("1.50") << QStringLiteral("B2") << QStringLiteral("R2") << QStringLiteral("2026-06-01")
                 << QStringLiteral("2.25") << QStringLiteral("合计") << QStringLiteral("3.75");
        EXPECT_EQ(printSeam.page->texts(0), expected) << c.statistics;

        // Centre line 1, centre line 2, left line 5: four lines below the first.
        const auto items = printSeam.page->items(0);
        // In the statistics case the gap between the first two items gives one line's height. In
        // the plain case this difference is zero and only the x position of the condition is
        // checked.
        const qreal line = items[c.statistics ? 1 : 0].pos.y() - items[0].pos.y();
        if (c.statistics) {
            EXPECT_GT(line, 10);
            EXPECT_NEAR(items[2].pos.y() - items[0].pos.y(), 4 * line, 1.0);
        }
        // The condition line is expected to start at the left edge, under 5 units in.
        EXPECT_LT(items[c.statistics ? 2 : 1].pos.x(), 5);
    }

    // "打印报表" goes through the print dialog: cancelled prints nothing.
    TQryLoans w;
    ShowActive(w);
    printSeam.calls.clear();
    printSeam.page.reset();
    // A false answer stands for a cancelled print dialog. The 'print' call is recorded, but no
    // page is drawn.
    printSeam.printAnswer = false;
    w.N1->trigger();
    EXPECT_EQ(printSeam.calls, QStringList{QStringLiteral("print")});
    EXPECT_FALSE(printSeam.page);
    printSeam.printAnswer = true;
    w.N1->trigger();
    ASSERT_TRUE(printSeam.page);
    EXPECT_EQ(printSeam.page->texts(0).value(0), QStringLiteral("城东图书馆"));
    EXPECT_TRUE(seam.shown.isEmpty());
}

// Columns narrower on screen than their dates and codes, and together wider than a portrait
// page: the preview's page turns to landscape and every value prints whole.
TEST_P(QueryWindowTest, ThePrintoutTurnsThePageAndShowsEveryDateAndCodeWhole)
{
    loan(QStringLiteral("TS2026000001"), QStringLiteral("R2026000001"), QStringLiteral("12.5"));
    loan(QStringLiteral("TS2026000002"), QStringLiteral("R2026000002"), QStringLiteral("3"));
    // Code and BorrowDate get 30 pixels, too narrow for their values. Rcode and the fine get 400
    // and 380, so together the columns are wider than a portrait page.
    db().exec(QStringLiteral("UPDATE TableStructure SET ColumnsLength = 30 WHERE ColumnsCode IN ('Code', 'BorrowDate')"));
    db().exec(QStringLiteral("UPDATE TableStructure SET ColumnsLength = 400 WHERE ColumnsCode = 'Rcode'"));
    db().exec(QStringLiteral("UPDATE TableStructure SET ColumnsLength = 380 WHERE ColumnsCode = 'ExceedFund'"));
    saveCorpName(QStringLiteral("城东图书馆"));
    TQryLoans w;
    w.ConditionCaption = QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15");
    ShowActive(w);
    // An empty size makes the printout choose the paper itself, which is expected to turn out
    // landscape.
    printSeam.pageSize = QSize();   // the paper the printout asks for
    w.N4->trigger();
    ASSERT_EQ(printSeam.calls, QStringList{QStringLiteral("preview")});
    ASSERT_EQ(printSeam.pages, 1);
    EXPECT_GT(printSeam.page->width(), printSeam.page->height());
    const QStringList texts = printSeam.page->texts(0);
    // 15.50 is the footer: 12.50 + 3.00.
    for (const QString& whole : {u"图书编号"_s, u"借书日期"_s, u"TS2026000001"_s, u"TS2026000002"_s, u"R2026000001"_s,
                                 u"2026-06-01"_s, u"12.50"_s, u"15.50"_s})
        EXPECT_TRUE(texts.contains(whole)) << whole.toStdString();
    // No printed text may be cut short with an ellipsis.
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains(u'…')) << t.toStdString();
    // Each text stands inside its cell with the cell's padding.
    const TGridPrintLayout layout = w.PrintDBGridEh1->Layout(QSizeF(printSeam.page->width(), printSeam.page->height()));
    ASSERT_EQ(layout.pages.size(), 1);
    EXPECT_EQ(layout.fontPixels, 12);
    for (const TPGItem& item : layout.pages[0])
        if (item.frame && !item.text.isEmpty()) {
            // Each framed text must fit inside its box less 6 units of padding.
            EXPECT_LE(TPrintCustomGrid::TextWidth(item.font, item.text), item.box.width() - 6) << item.text.toStdString();
        }
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(QueryWindowTest, AMultiPagePrintoutRepeatsTheTitlesAndPrintsEveryRowOnce)
{
    QStringList codes;
    for (int i = 1; i <= 60; ++i) {
        // The zero-padded codes B001 to B060 sort as text in the same order as by number, so the
        // collected list can be compared directly.
        codes << QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        loan(codes.last(), QStringLiteral("R1"), QStringLiteral("1"));
    }
    saveCorpName(QStringLiteral("城东图书馆"));
    TQryLoans w;
    ShowActive(w);
    ASSERT_EQ(w.LbQty->text(), QStringLiteral("60"));
    // A page of 560 by 500 is small enough that the 60 rows need more than two pages.
    printSeam.pageSize = QSize(560, 500);
    w.N4->trigger();
    ASSERT_GT(printSeam.pages, 2);

    QStringList printed;
    for (int p = 0; p < printSeam.pages; ++p) {
        const QStringList texts = printSeam.page->texts(p);
        // No ConditionCaption is set here, so every page begins with the library name followed at
        // once by the four column titles.
        EXPECT_EQ(texts.mid(0, 5), (QStringList{QStringLiteral("城东图书馆"), QStringLiteral("图书编号"), QStringLiteral("读者编号"),
                                                QStringLiteral("借书日期"), QStringLiteral("罚款金额")}))
            << p;
        // The total 60.00 (60 x 1.00) is printed only on the last page.
        EXPECT_EQ(texts.contains(QStringLiteral("60.00")), p == printSeam.pages - 1) << p;
        for (const QString& t : texts)
            if (t.startsWith(u'B'))
                printed << t;
    }
    EXPECT_EQ(printed, codes);
}

// Many loans, read a page at a time: the count, the fines' sum, a title click and the printout
// cover every row although the grid holds only the rows it showed.
TEST_P(QueryWindowTest, AResultOfManyRowsIsReadAPageAtATime)
{
    constexpr int kLoans = 2500;
    TMoney total;
    {
        TTransaction tx(db());
        // The statement uses the dialect's date and money parameter forms, so the same insert
        // works for each engine. All rows go in under one transaction that is committed once.
        QSqlQuery ins = db().prepare(QStringLiteral("INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate, ExceedFund) VALUES (?, ?, ?, %1, %2)")
                                         .arg(db().dialect().dateParam(), db().dialect().moneyParam()));
        for (int i = 1; i <= kLoans; ++i) {
            // For i = 1 this gives 1 x 3000 + 5000 = 8000 units, shown as 0.80. Then i = 2 gives
            // 1.10 and i = 3 gives 1.40, the first three values checked below.
            const TMoney fine = TMoney::fromUnits((i % 9) * 3000 + 5000);   // 0.50 .. 2.90
            total += fine;
            // Because 37 and 500 share no factor, (i * 37) % 500 is 0 only when i is a multiple of
            // 500. That gives exactly five 'R000' readers (500 to 2500); 'R001' first occurs at i
            // = 473.
            db().execPrepared(ins, {QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')),
                                    QStringLiteral("R%1").arg((i * 37) % 500, 3, 10, QLatin1Char('0')), QStringLiteral("已还"),
                                    QDate(2026, 6, 1), fine.toSqlValue()});
        }
        tx.commit();
    }
    TQryLoans w;
    w.pageSize = 100;
    ShowActive(w);
    // The count and the sum cover all 2500 rows, although only the first page was read into the
    // grid.
    EXPECT_EQ(w.LbQty->text(), QString::number(kLoans));
    EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("ExceedFund")), total.toString(2));
    const int shown = w.DBGridEh1->model()->rowCount();
    EXPECT_GE(shown, 100);
    EXPECT_LT(shown, kLoans);
    EXPECT_TRUE(w.ADOQueryBill->CanFetchMore());
    EXPECT_EQ(values(w, QStringLiteral("ExceedFund")).mid(0, 3), (QStringList{u"0.80"_s, u"1.10"_s, u"1.40"_s}));

    // Scrolling reads on; the count and the sum stay those of every row.
    w.DBGridEh1->verticalScrollBar()->setValue(w.DBGridEh1->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_GT(w.DBGridEh1->model()->rowCount(), shown);
    EXPECT_EQ(w.DBGridEh1Footer->FieldText(QStringLiteral("ExceedFund")), total.toString(2));

    // A title click runs the query again in the reader's order: the first readers of all.
    clickTitle(w, QStringLiteral("Rcode"));
    const QStringList readers = values(w, QStringLiteral("Rcode"));
    // The sorted result starts with the five 'R000' loans and then 'R001'. It is read a page at a
    // time again and scrolled back to the top, while the count stays 2500.
    EXPECT_EQ(readers.mid(0, 6), (QStringList{u"R000"_s, u"R000"_s, u"R000"_s, u"R000"_s, u"R000"_s, u"R001"_s}));
    EXPECT_LT(w.DBGridEh1->model()->rowCount(), kLoans);
    EXPECT_EQ(w.DBGridEh1->verticalScrollBar()->value(), 0);
    EXPECT_EQ(w.LbQty->text(), QString::number(kLoans));
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(QueryWindowTest, ThePrintoutOfAPagedResultHoldsEveryRow)
{
    QStringList codes;
    for (int i = 1; i <= 130; ++i) {
        codes << QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        // Only the last loan has a fine of 59.7. Its printed '59.70' shows that rows beyond the
        // pages already read reach the printout.
        loan(codes.last(), QStringLiteral("R1"), i == 130 ? QStringLiteral("59.7") : QStringLiteral("1"));
    }
    TQryLoans w;
    w.pageSize = 40;
    ShowActive(w);
    // Rows must still be unread when printing starts; otherwise this test would prove nothing
    // about paging.
    ASSERT_TRUE(w.ADOQueryBill->CanFetchMore());
    w.N4->trigger();
    QStringList printed, texts;
    for (int p = 0; p < printSeam.pages; ++p) {
        texts += printSeam.page->texts(p);
        for (const QString& t : printSeam.page->texts(p))
            if (t.startsWith(u'B'))
                printed << t;
    }
    EXPECT_EQ(printed, codes);
    EXPECT_TRUE(texts.contains(QStringLiteral("59.70")));
    EXPECT_EQ(texts.last(), QStringLiteral("188.70"));   // the footer: 129 x 1.00 + 59.70
}

TEST_P(QueryWindowTest, ExportToExcelWritesTheShownColumnsAndEveryRowWithTheirTypes)
{
    // '=1+1' and '000123' are expected to stay text with the '@' format: no formula and no dropped
    // zeros. The null fine is expected to be an empty cell.
    loan(u"=1+1"_s, u"000123"_s, QVariant());
    loan(u"B002"_s, u"R02"_s, TMoney::fromUnits(15000).toSqlValue());
    loan(u"B003"_s, u"R03"_s, TMoney::fromUnits(20000).toSqlValue());
    TQryLoans w;
    w.pageSize = 2;   // the export reads the rows not read yet as well
    ShowActive(w);
    // A width of 100 pixels for column 0 is expected to become a sheet width of 16, and Rcode's 80
    // pixels a width of 13.
    w.GridLayout().SetColumnWidth(0, 100);
    // The current row is moved off the first so the export can be shown to leave it on row 1
    // afterwards.
    ASSERT_TRUE(w.ADOQueryBill->Locate(u"Code"_s, u"B002"_s));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"借书.xlsx"_s);

    // Cancelled: nothing written, nothing said.
    w.N7->trigger();
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_TRUE(seam.opened.isEmpty());

    seam.fileNames.push_back(path);
    w.N7->trigger();
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    EXPECT_EQ(seam.opened, QList<QUrl>({QUrl::fromLocalFile(path)}));
    EXPECT_EQ(w.ADOQueryBill->RecNo(), 1);
    EXPECT_TRUE(w.DBGridEh1->isEnabled());

    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    const TSheetData& sheet = book.sheets[0];
    // Four rows are the title row plus three loans, including the one not yet read. Four columns
    // are the visible layout without State.
    EXPECT_EQ(sheet.rows, 4);
    EXPECT_EQ(sheet.columns, 4);
    EXPECT_EQ(int(sheet.columnWidths.value(1)), 16);   // 100 pixels
    EXPECT_EQ(int(sheet.columnWidths.value(2)), 13);   // 80 pixels
    const struct {
        int row, column;
        TSheetCellKind kind;
        QString text;
        QString numberFormat;
    } cells[] = {
        {1, 1, TSheetCellKind::Text, u"图书编号"_s, {}},
        {1, 4, TSheetCellKind::Text, u"罚款金额"_s, {}},
        {2, 1, TSheetCellKind::Text, u"=1+1"_s, u"@"_s},
        {2, 2, TSheetCellKind::Text, u"000123"_s, u"@"_s},
        {2, 3, TSheetCellKind::Date, u"2026-06-01"_s, u"yyyy-mm-dd"_s},
        {2, 4, TSheetCellKind::Empty, QString(), {}},
        {3, 4, TSheetCellKind::Number, u"1.5"_s, {}},
        {4, 1, TSheetCellKind::Text, u"B003"_s, u"@"_s},
        {4, 4, TSheetCellKind::Number, u"2"_s, {}},
    };
    for (const auto& c : cells) {
        const TSheetCell& cell = sheet.Cell(c.row, c.column);
        EXPECT_EQ(int(cell.kind), int(c.kind)) << c.row << "," << c.column;
        EXPECT_EQ(cell.text, c.text) << c.row << "," << c.column;
        EXPECT_EQ(cell.numberFormat, c.numberFormat) << c.row << "," << c.column;
    }
    EXPECT_TRUE(sheet.merges.isEmpty());

    // A file that cannot be written: the message, no file, the rows back on the first.
    ASSERT_TRUE(w.ADOQueryBill->Locate(u"Code"_s, u"B003"_s));
    // The folder does not exist, so writing fails. The message names the path, and the current row
    // is expected back on the first again.
    const QString unwritable = dir.filePath(u"无此文件夹/借书.xlsx"_s);
    seam.fileNames.push_back(unwritable);
    seam.opened.clear();
    w.N7->trigger();
    EXPECT_EQ(seam.texts(), QStringList({u"生成文件:"_s + unwritable + u"出错！\n文件夹不存在"_s}));
    EXPECT_TRUE(seam.opened.isEmpty());
    EXPECT_EQ(w.ADOQueryBill->RecNo(), 1);
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_P(QueryWindowTest, F1OpensTheHelpTopicAndEscInTheGridCloses)
{
    QTemporaryDir help;
    SetHelpFolder(help.path());
    // Empty pages are enough, because only the URL passed to the seam is checked.
    // THelpTopic::Queries is expected to open 040301.html.
    for (const char* page : {"index.html", "040301.html"}) {
        QFile f(QDir(help.path()).filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    loan(QStringLiteral("B1"), QStringLiteral("R1"), QVariant());
    TQryLoans w;
    ShowActive(w);
    w.DBGridEh1->setFocus();
    QTest::keyClick(w.DBGridEh1, Qt::Key_F1);
    EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(help.path()).filePath(QStringLiteral("040301.html")))});
    EXPECT_TRUE(w.isVisible());

    // Esc inside the grid closes the window and leaves the data set closed.
    QTest::keyClick(w.DBGridEh1, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.ADOQueryBill->Active());
    EXPECT_TRUE(seam.shown.isEmpty());
}

// This creates the QueryWindowTest cases for each parameter the macro supplies.
ZERDO_INSTANTIATE_ENGINES(QueryWindowTest);

// A help topic names a page of the help folder; anything else opens the index.
TEST(HelpTopics, OpenTheirPageOrTheIndex)
{
    // A separate seam is used because this plain test has no fixture.
    TScriptedSeam seam;
    QTemporaryDir root;
    const QDir folder(QDir(root.path()).filePath(QStringLiteral("help")));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("help")));
    SetHelpFolder(folder.path());
    // The pages, and one beside the help folder that no topic may reach.
    for (const QString& page : {folder.filePath(QStringLiteral("index.html")), folder.filePath(QStringLiteral("040301.html")),
                                folder.filePath(QStringLiteral("040302.htm")), QDir(root.path()).filePath(QStringLiteral("secret.html"))}) {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* topic;
        const char* page;
    };
    // Names are matched only inside the folder. A bare name gets '.html' added, and '.htm' is
    // kept. Empty or unknown names, and any with '..', an absolute path or a subfolder, fall back
    // to the index.
    const Case cases[] = {
        {"040301.html", "040301.html"}, {"040301", "040301.html"}, {"040302.htm", "040302.htm"},
        {"", "index.html"},             {"nosuch", "index.html"},  {"../secret.html", "index.html"},
        {"/etc/passwd", "index.html"},  {"sub/040301.html", "index.html"},
    };
    for (const Case& c : cases) {
        seam.clear();
        OpenHelpTopic(QString::fromUtf8(c.topic));
        EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath(QString::fromUtf8(c.page)))}) << c.topic;
        EXPECT_TRUE(seam.shown.isEmpty()) << c.topic;
    }

    // Without the index the operator is told.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("index.html"))));
    seam.clear();
    OpenHelpTopic(QStringLiteral("nosuch"));
    EXPECT_TRUE(seam.opened.isEmpty());
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(folder.filePath(QStringLiteral("index.html")))});
    // Reset here, since no fixture TearDown runs for this test.
    SetHelpFolder({});
}
