// The maintenance list window base on both engines: its tool bar and layout columns, the delete
// in one transaction that re-checks what the descendant checked, the title sort marks, help
// from a search box, and a list of many rows read a page at a time.

#include "AppDbTest.h"
#include "ScriptedPrintSeam.h"
#include "uDataSetModel.h"
#include "uListGrid.h"
#include "uMDIBaseData.h"
#include "uMessages.h"
#include "uReportActions.h"
#include "uSheetReader.h"
#include "uSqlDataSet.h"
#include "uGridTools.h"
#include "uVXDBGrid.h"
#include "LookShots.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
const QString kInUse = u"该出版社还有图书数据,不能删除!"_s;

// A publisher list as the descendants build one: a search box in Panel1, the statement after
// the base's InitForm, a delete check and its guard.
class TTestList : public TMDIBaseData {
public:
    TTestList()
    {
        setObjectName(u"FrmTestList"_s);
        setWindowTitle(u"出版社"_s);
        DataTable = u"BookPub"_s;
        Editcode = new QLineEdit(Panel1);
        auto* row = new QHBoxLayout(Panel1);
        row->addWidget(Editcode);
        Panel1->show();
        AttachKeyHandler(Editcode);
    }
    void InitForm() override
    {
        TMDIBaseData::InitForm();
        HelpTopic = THelpTopic::DataTables;
        DBGrid1->SetFooterCount(u"Code"_s);
        ADOqData->SetSelect(u"SELECT * FROM BookPub"_s, {}, u"Isbn"_s);
        OpenData();
    }
    bool CanDelete() override
    {
        if (refuse || (!refuseCode.isEmpty() && CurrentCode() == refuseCode)) {
            ShowInfo(u"不能删除"_s);
            return false;
        }
        if (afterCheck)
            afterCheck();
        return true;
    }
    void BeforeDelete(const QString& key) override
    {
        deleting << key;
        if (beforeDelete)
            beforeDelete();
    }
    void BtEditClick() override { ++edits; }
    TDeleteGuard DeleteGuard() const override
    {
        return {[](TDbConnection& db, const QVariant& key) {
                    return db.scalar(u"SELECT 1 FROM Bookinfo WHERE Publisher = ?"_s, {key}).isValid() ? kInUse
                                                                                                       : QString();
                },
                {}};
    }

    TVXDBGrid* grid() const { return DBGrid1Grid; }

    QLineEdit* Editcode;
    bool refuse = false;
    QString refuseCode;
    std::function<void()> afterCheck;
    std::function<void()> beforeDelete;
    QStringList deleting;   // the keys BeforeDelete was given
    int edits = 0;
};

class ListBaseTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(u"INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES ('FrmTestList', 'TList')"_s);
        int order = 0;
        for (auto [field, caption, key] : {std::tuple{"Code", "出版社", true}, {"Isbn", "ISBN", false}, {"PY", "拼音码", false}})
            db().exec(u"INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, ColumnsLength, IsKey, IsVisible) "
                      "VALUES ('TList', ?, ?, ?, 90, ?, ?)"_s,
                      {QString::fromLatin1(field), QString::fromUtf8(caption), ++order, key, true});
    }
    void TearDown() override
    {
        ListOutputs() = {};
        SetHelpFolder({});
        AppDbTest::TearDown();
    }
    void publishers(const QStringList& codes)
    {
        db().exec(u"DELETE FROM BookPub"_s);
        for (int i = 0; i < codes.size(); ++i)
            db().exec(u"INSERT INTO BookPub (Code, Isbn) VALUES (?, ?)"_s, {codes[i], u"7-%1"_s.arg(i + 1)});
    }
    // Publishers P0001 .. Pn, their ISBNs in the other order.
    void manyPublishers(int n)
    {
        TTransaction tx(db());
        QSqlQuery ins = db().prepare(u"INSERT INTO BookPub (Code, Isbn) VALUES (?, ?)"_s);
        for (int i = 1; i <= n; ++i)
            db().execPrepared(ins, {u"P%1"_s.arg(i, 4, 10, QLatin1Char('0')), u"7-%1"_s.arg(n + 1 - i, 4, 10, QLatin1Char('0'))});
        tx.commit();
    }
    QStringList remaining()
    {
        QStringList out;
        auto q = db().exec(u"SELECT Code FROM BookPub ORDER BY Isbn"_s);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    static QStringList titles(const TTestList& w)
    {
        QStringList out;
        for (int i = 0; i < w.DBGrid1->ColumnCount(); ++i)
            out << w.DBGrid1->ColumnTitle(i);
        return out;
    }
    // What the title cells show, left to right (the captions have no "_": one leaf each).
    static QStringList shownTitles(const TTestList& w)
    {
        QStringList out;
        for (const auto& leaf : w.grid()->TitleTree().Children())
            out << leaf->Text;
        return out;
    }
    // The codes of the rows the list holds, in its order.
    static QStringList codes(const TTestList& w)
    {
        QStringList out;
        if (!w.ADOqData->Active())
            return out;
        const TField* code = w.ADOqData->FieldByName(u"Code"_s);
        for (int r = 0; r < w.ADOqData->RowCount(); ++r)
            out << w.ADOqData->RowValue(r, code).toString();
        return out;
    }
    // The middle of a field's title cell, or of its cell in a shown data row.
    static QPoint cellOf(const TTestList& w, const QString& field, int dataRow = -1)
    {
        TVXDBGrid* g = w.grid();
        for (int i = 0; i < g->DataColCount(); ++i)
            if (g->DataColumn(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                return g->CellRect(i + g->IndicatorOffset(), dataRow < 0 ? 0 : dataRow + g->TitleOffset()).center();
        return {};
    }
    static void clickTitle(TTestList& w, const QString& field)
    {
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cellOf(w, field));
    }
};
} // namespace

TEST_P(ListBaseTest, ShowsItsToolBarAndTheColumnsOfItsLayout)
{
    publishers({u"人民文学"_s, u"科学"_s});
    TTestList w;
    ShowActive(w);
    EXPECT_EQ(w.TableCode, u"TList"_s);
    EXPECT_EQ(w.KeyField, u"Code"_s);
    EXPECT_EQ(titles(w), (QStringList{u"出版社"_s, u"ISBN"_s, u"拼音码"_s}));
    EXPECT_EQ(w.DBGrid1->FooterText(u"Code"_s), u"2"_s);
    struct Button {
        QToolButton* button;
        const char* caption;
        const char* hint;
    };
    const Button buttons[] = {
        {w.BtAdd, " 新增(&A)", "新增记录,快捷键[Alt+A]"},
        {w.BtEdit, " 修改(&M)", "修改当前记录,快捷键[Alt+M]"},
        {w.BtDelete, " 删除(&D)", "删除当前记录,快捷键[Alt+D]"},
        {w.BtFind, " 查找(&F)", "查找符合条件的记录,快捷键[Alt+F]"},
        {w.BtPrint, "打印(&P)", "打印当前资料,快捷键[Alt+P]"},
        {w.BtInterface, "界面(&I)", "调整表格大小及显示控制,快捷键[Alt+I]"},
        {w.BtExit, "关闭(E)", "退出本窗口,快捷键[Alt+E]"},
        {w.BtHelp, " 帮助(F1)", ""},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(b.button->isVisible(), b.button != w.BtHelp) << b.caption;
    }
    // Without the report engine and the exporter the print entries stay disabled.
    EXPECT_FALSE(w.BtPrint->isEnabled());
    for (QAction* a : {w.NPreview, w.NPrint, w.NDesign, w.NExcel})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();

    // The grid: read-only, rows 20 high, navy lines, titles in the list's colour, no indicator.
    TVXDBGrid* g = w.grid();
    EXPECT_EQ(g->objectName(), u"DBGrid1"_s);
    EXPECT_TRUE(g->ReadOnly());
    EXPECT_EQ(g->DefaultRowHeight(), 20);
    EXPECT_EQ(g->LineColor(), QColor(0, 0, 128));
    EXPECT_EQ(g->FixedColor(), QColor(255, 227, 170));
    EXPECT_EQ(g->IndicatorOffset(), 0);

    // The grid's current row is the list's cursor, both ways.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellOf(w, u"Code"_s, 1));
    EXPECT_EQ(w.CurrentCode(), u"科学"_s);
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"人民文学"_s));
    EXPECT_EQ(g->Row() - g->TitleOffset(), 0);

    // A double click on a row edits it; one on a title does not.
    const QPoint at = cellOf(w, u"Code"_s, 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w.edits, 1);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellOf(w, u"Isbn"_s));
    EXPECT_EQ(w.edits, 1);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(ListBaseTest, TheReportAndExportEntriesRunWhatIsRegisteredForThem)
{
    QStringList ran;
    ListOutputs().RunReport = [&](TMDIBaseData& list, const QString& path, TReportAction action) {
        ran << u"%1 %2 %3"_s.arg(list.objectName(), QFileInfo(path).fileName()).arg(int(action));
    };
    ListOutputs().ExportExcel = [&](TMDIBaseData& list) {
        for (const TListColumn& c : list.DBGrid1->VisibleColumns())
            ran << c.field + u'|' + c.caption;
    };
    publishers({u"科学"_s});
    TTestList w;
    w.ReportFile = u"BookPubData.rmf"_s;
    ShowActive(w);
    EXPECT_TRUE(w.BtPrint->isEnabled());
    for (QAction* a : {w.NPreview, w.NPrint, w.NDesign, w.NExcel})
        a->trigger();
    EXPECT_EQ(ran, (QStringList{u"FrmTestList BookPubData.rmf 0"_s, u"FrmTestList BookPubData.rmf 1"_s, u"FrmTestList BookPubData.rmf 2"_s,
                                u"Code|出版社"_s, u"Isbn|ISBN"_s, u"PY|拼音码"_s}));
}

TEST_P(ListBaseTest, TheInstalledExcelExportWritesTheShownColumnsAndEveryRow)
{
    InstallListExcelExport();
    publishers({u"科学"_s, u"=1+1"_s, u"000123"_s});
    TTestList w;
    ShowActive(w);
    ASSERT_TRUE(w.NExcel->isEnabled());
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"000123"_s));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"出版社.xlsx"_s);
    seam.fileNames.push_back(path);
    w.NExcel->trigger();
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    EXPECT_EQ(seam.opened, QList<QUrl>({QUrl::fromLocalFile(path)}));
    EXPECT_EQ(w.ADOqData->RecNo(), 1);

    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
    const TSheetData& sheet = book.sheets[0];
    QStringList rows;
    for (int r = 1; r <= sheet.rows; ++r) {
        QStringList cells;
        for (int c = 1; c <= sheet.columns; ++c)
            cells << sheet.Text(r, c);
        rows << cells.join(u'|');
    }
    // No title, no footer: the captions, then the rows in the list's order, texts kept as text.
    EXPECT_EQ(rows, (QStringList{u"出版社|ISBN|拼音码"_s, u"科学|7-1|"_s, u"=1+1|7-2|"_s, u"000123|7-3|"_s}));
    EXPECT_EQ(int(sheet.Cell(3, 1).kind), int(TSheetCellKind::Text));
    EXPECT_TRUE(sheet.merges.isEmpty());
}

// The list's template prints every row, also the rows not read yet, and the list keeps its
// current row; an empty list prints nothing and says so.
TEST_P(ListBaseTest, TheInstalledReportPrintsEveryRowAndKeepsTheCurrentRow)
{
    InstallListReports();
    SetReportFolder(QStringLiteral(ZERDO_SOURCE_DIR "/report"));
    const auto folderBack = qScopeGuard([] { SetReportFolder({}); });
    TScriptedPrintSeam printer;
    publishers({u"P1"_s, u"P2"_s, u"P3"_s, u"P4"_s, u"P5"_s});
    TTestList w;
    w.ReportFile = u"BookPubData.rmf"_s;
    w.PageSize = 2;
    ShowActive(w);
    ASSERT_TRUE(w.NPreview->isEnabled());
    ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"P2"_s));
    w.NPreview->trigger();
    ASSERT_EQ(printer.calls, QStringList{u"preview"_s});
    const QStringList printed = printer.page->allTexts();
    for (const QString& code : {u"P1"_s, u"P3"_s, u"P5"_s})
        EXPECT_TRUE(printed.contains(code)) << code.toStdString();
    EXPECT_TRUE(printed.contains(u"共 5 条"_s)) << printed.join(u' ').toStdString();
    EXPECT_EQ(w.CurrentCode(), u"P2"_s);
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();

    publishers({});
    w.RequeryAndLocate({});
    w.NPrint->trigger();
    EXPECT_EQ(printer.calls, QStringList{u"preview"_s});
    EXPECT_EQ(seam.lastText(), u"没有可以打印的数据！"_s);
}

TEST_P(ListBaseTest, AWindowWithoutALayoutRowShowsAnEmptyGridAndNoMessage)
{
    publishers({u"科学"_s});
    TTestList w;
    w.setObjectName(u"FrmNoLayout"_s);
    ShowActive(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.DBGrid1->ColumnCount(), 0);
    EXPECT_FALSE(w.ADOqData->Active());
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(ListBaseTest, DeletesTheCurrentRowInOneTransactionThatRechecksWhatItReliesOn)
{
    const QStringList three{u"甲"_s, u"乙"_s, u"丙"_s};
    const QString question = u"是否删除此记录？"_s;
    struct Case {
        const char* what;
        QStringList rows;
        QString current;
        TMsgButton answer;
        std::function<void(TTestList&)> arrange;
        QStringList left;
        QString lastCode;
        QStringList messages;
        int transactions;
    };
    auto bookArrives = [this](TTestList& w) {
        // Another workstation catalogues a book of the publisher after the check.
        w.afterCheck = [this] {
            auto other = testDb().openAnother();
            other->exec(u"INSERT INTO Bookinfo (Code, Name, Publisher) VALUES ('B1', '新书', ?)"_s, {u"乙"_s});
        };
    };
    auto engineFails = [this](TTestList& w) {
        w.beforeDelete = [this] {
            Db().exec(u"INSERT INTO Booksupplier (Code) VALUES ('写了一半')"_s);
            Db().exec(u"UPDATE NoSuchTable SET Code = 1"_s);
        };
    };
    const Case cases[] = {
        {"an empty list asks, commits nothing", {}, {}, mbOk, {}, {}, {}, {question}, 1},
        {"the only row", {u"甲"_s}, u"甲"_s, mbOk, {}, {}, {}, {question}, 1},
        {"a middle row: the next one is current", three, u"乙"_s, mbOk, {}, {u"甲"_s, u"丙"_s}, u"丙"_s, {question}, 1},
        {"the last row: the one before", three, u"丙"_s, mbOk, {}, {u"甲"_s, u"乙"_s}, u"乙"_s, {question}, 1},
        {"cancelled", three, u"乙"_s, mbCancel, {}, three, {}, {question}, 0},
        {"refused by the descendant", three, u"乙"_s, mbOk, [](TTestList& w) { w.refuse = true; }, three, {}, {u"不能删除"_s}, 0},
        {"a book names it meanwhile", three, u"乙"_s, mbOk, bookArrives, three, {}, {question, kInUse}, 1},
        {"an engine error leaves everything", three, u"乙"_s, mbOk, engineFails, three, {}, {question, u"删除出错！"_s}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(u"DELETE FROM Bookinfo"_s);
        publishers(c.rows);
        TTestList w;
        if (c.arrange)
            c.arrange(w);
        ShowActive(w);
        if (!c.current.isEmpty()) {
            ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, c.current));
        }
        seam.clear();
        seam.answers = {c.answer};
        const int before = Db().transactionCount();
        w.BtDelete->click();
        EXPECT_EQ(remaining(), c.left);
        EXPECT_EQ(seam.texts(), c.messages);
        EXPECT_EQ(Db().transactionCount() - before, c.transactions);
        EXPECT_FALSE(Db().inTransaction());
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM Booksupplier"_s).toInt(), 0);
        EXPECT_EQ(w.LastCode, c.lastCode);
        EXPECT_EQ(codes(w), c.left);
        if (!c.lastCode.isEmpty()) {
            EXPECT_EQ(w.CurrentCode(), c.lastCode);
        }
    }
}

TEST_P(ListBaseTest, TitleClicksSortAndMarkOneColumnAtATime)
{
    publishers({u"b"_s, u"c"_s, u"a"_s});   // ISBN order: b, c, a
    TTestList w;
    ShowActive(w);
    EXPECT_EQ(codes(w), (QStringList{u"b"_s, u"c"_s, u"a"_s}));
    struct Step {
        const char* field;
        QStringList titles;
        QStringList codes;
    };
    const Step steps[] = {
        {"Code", {u"出版社▲"_s, u"ISBN"_s, u"拼音码"_s}, {u"a"_s, u"b"_s, u"c"_s}},
        {"Code", {u"出版社▼"_s, u"ISBN"_s, u"拼音码"_s}, {u"c"_s, u"b"_s, u"a"_s}},
        {"Code", {u"出版社▲"_s, u"ISBN"_s, u"拼音码"_s}, {u"a"_s, u"b"_s, u"c"_s}},
        {"Isbn", {u"出版社"_s, u"ISBN▲"_s, u"拼音码"_s}, {u"b"_s, u"c"_s, u"a"_s}},
        {"Isbn", {u"出版社"_s, u"ISBN▼"_s, u"拼音码"_s}, {u"a"_s, u"c"_s, u"b"_s}},
    };
    // The mark is drawn after the title; the column's own title, which the exports, the
    // dialogs and the prints take, never carries it.
    const QStringList own{u"出版社"_s, u"ISBN"_s, u"拼音码"_s};
    for (const Step& s : steps) {
        clickTitle(w, QString::fromLatin1(s.field));
        EXPECT_EQ(shownTitles(w), s.titles) << s.field;
        EXPECT_EQ(titles(w), own) << s.field;
        EXPECT_EQ(codes(w), s.codes) << s.field;
    }
    EXPECT_EQ(w.SortField.toLower(), u"isbn"_s);
    SaveLook(w, u"listbase_sortmark.png"_s);

    // The layout built again ("显示控制"): no marks, and no column carries the sort any more.
    w.SetupGrid();
    EXPECT_TRUE(w.SortField.isEmpty());
    EXPECT_EQ(shownTitles(w), own);
    clickTitle(w, u"Isbn"_s);
    EXPECT_EQ(shownTitles(w), (QStringList{u"出版社"_s, u"ISBN▲"_s, u"拼音码"_s}));
    // A title without a mark keeps its last character when the sort moves on.
    w.SortField = u"PY"_s;
    clickTitle(w, u"Code"_s);
    EXPECT_EQ(shownTitles(w), (QStringList{u"出版社▲"_s, u"ISBN▲"_s, u"拼音码"_s}));
    EXPECT_EQ(titles(w), own);
    EXPECT_TRUE(seam.shown.isEmpty());
}

TEST_P(ListBaseTest, F1FromASearchBoxOpensTheHelpAndEscInTheGridCloses)
{
    QTemporaryDir help;
    SetHelpFolder(help.path());
    for (const char* page : {"index.html", "tszl.html"}) {
        QFile f(QDir(help.path()).filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    publishers({u"科学"_s});
    TTestList w;
    ShowActive(w);
    w.Editcode->setFocus();
    QTest::keyClick(w.Editcode, Qt::Key_F1);
    EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(help.path()).filePath(u"tszl.html"_s))});
    EXPECT_TRUE(w.isVisible());
    w.grid()->setFocus();
    QTest::keyClick(w.grid(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// Thousands of publishers: the first screen reads one page, the footer counts them all, a
// locate reads up to its row, a title click on the partly read list orders them all.
TEST_P(ListBaseTest, AListOfManyRowsIsReadAPageAtATime)
{
    constexpr int kRows = 3000;
    manyPublishers(kRows);
    TTestList w;
    w.PageSize = 50;
    // The footer's count of rows not read yet follows from the background.
    const auto footerCount = [&] {
        EXPECT_TRUE(WaitUntil([&] { return w.DBGrid1->FooterText(u"Code"_s) != u"…"_s; }));
        return w.DBGrid1->FooterText(u"Code"_s);
    };
    ShowActive(w);
    EXPECT_EQ(w.ADOqData->FetchedCount(), 50);
    EXPECT_EQ(footerCount(), QString::number(kRows));
    EXPECT_EQ(codes(w).first(), u"P3000"_s);

    // The last row by ISBN is P0001.
    w.RequeryAndLocate(u"p0001"_s);
    EXPECT_EQ(w.CurrentCode(), u"P0001"_s);
    EXPECT_EQ(footerCount(), QString::number(kRows));

    w.RequeryAndLocate({});
    ASSERT_TRUE(w.ADOqData->CanFetchMore());
    clickTitle(w, u"Code"_s);
    EXPECT_EQ(codes(w).mid(0, 2), (QStringList{u"P0001"_s, u"P0002"_s}));
    clickTitle(w, u"Code"_s);
    EXPECT_EQ(codes(w).mid(0, 2), (QStringList{u"P3000"_s, u"P2999"_s}));
    EXPECT_LT(w.ADOqData->FetchedCount(), kRows);
    EXPECT_EQ(footerCount(), QString::number(kRows));
    EXPECT_TRUE(seam.shown.isEmpty());
}

// The marks: numpad + and Ctrl+Enter on the current row, 全部选定 and 清除所选 from the title
// menu; " 删除(&D)" then deletes exactly the marked rows, each checked as a single delete is,
// in one transaction that a refusal or a row changed meanwhile leaves undone.
TEST_P(ListBaseTest, DeletesExactlyTheMarkedRows)
{
    InstallGridTools();
    const QStringList five{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s, u"戊"_s};
    struct Case {
        const char* what;
        std::function<void(TTestList&)> mark;   // with the list on its first row
        TMsgButton answer;
        QStringList left;
        QStringList messages;
    };
    const auto key = [](TTestList& w, int row, Qt::Key k, Qt::KeyboardModifiers m) {
        ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, QStringList{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s, u"戊"_s}[row]));
        QTest::keyClick(w.grid(), k, m);
    };
    const auto plus = [key](TTestList& w, int row) { key(w, row, Qt::Key_Plus, Qt::KeypadModifier); };
    const auto menu = [](TTestList& w, const QString& entry) {
        QMenu* m = w.grid()->BuildTitleMenu();
        for (QAction* a : m->actions())
            if (a->text() == entry)
                a->trigger();
    };
    const QString two = u"是否删除所选的 2 条记录？"_s;
    const Case cases[] = {
        {"two marked by numpad +", [&](TTestList& w) { plus(w, 0); plus(w, 2); }, mbOk, {u"乙"_s, u"丁"_s, u"戊"_s}, {two}},
        {"one marked by Ctrl+Enter, the cursor elsewhere",
         [&](TTestList& w) {
             key(w, 1, Qt::Key_Return, Qt::ControlModifier);
             ASSERT_TRUE(w.ADOqData->Locate(u"Code"_s, u"戊"_s));
         },
         mbOk, {u"甲"_s, u"丙"_s, u"丁"_s, u"戊"_s}, {u"是否删除此记录？"_s}},
        {"a mark taken back", [&](TTestList& w) { plus(w, 0); plus(w, 3); plus(w, 0); }, mbOk, {u"甲"_s, u"乙"_s, u"丙"_s, u"戊"_s},
         {u"是否删除此记录？"_s}},
        {"cancelled", [&](TTestList& w) { plus(w, 0); plus(w, 2); }, mbCancel, five, {two}},
        {"one of them refused", [&](TTestList& w) { w.refuseCode = u"丙"_s; plus(w, 0); plus(w, 2); }, mbOk, five, {u"不能删除"_s}},
        {"a book names one meanwhile",
         [&](TTestList& w) {
             plus(w, 0);
             plus(w, 2);
             // Another workstation, after the checks of both rows.
             w.afterCheck = [this] {
                 if (!db().scalar(u"SELECT 1 FROM Bookinfo WHERE Code = 'B9'"_s).isValid())
                     db().exec(u"INSERT INTO Bookinfo (Code, Name, Publisher) VALUES ('B9', '新书', '丙')"_s);
             };
         },
         mbOk, five, {two, u"丙："_s + kInUse}},
        {"all but one, rows not read yet among them",
         [&](TTestList& w) {
             menu(w, u"全部选定"_s);
             plus(w, 1);
         },
         mbOk, {u"乙"_s}, {u"是否删除所选的 4 条记录？"_s}},
        {"all marked, then cleared: the current row", [&](TTestList& w) { menu(w, u"全部选定"_s); menu(w, u"清除所选"_s); }, mbOk,
         {u"乙"_s, u"丙"_s, u"丁"_s, u"戊"_s}, {u"是否删除此记录？"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(u"DELETE FROM Bookinfo"_s);
        publishers(five);
        TTestList w;
        w.PageSize = 2;   // rows not read yet
        ShowActive(w);
        w.grid()->setFocus();
        c.mark(w);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(w.ADOqData->CanFetchMore() || w.ADOqData->CanFetchBack());
        seam.clear();
        seam.answers = {c.answer};
        w.BtDelete->click();
        EXPECT_EQ(remaining(), c.left);
        EXPECT_EQ(seam.texts(), c.messages);
        EXPECT_FALSE(Db().inTransaction());
        if (c.left.size() < five.size()) {
            EXPECT_FALSE(w.grid()->Bookmarks().Any()) << "the marks go with their rows";
            // BeforeDelete had each deleted row's key, once.
            QStringList gone = five;
            for (const QString& k : c.left)
                gone.removeAll(k);
            gone.sort();
            w.deleting.sort();
            EXPECT_EQ(w.deleting, gone);
        }
    }
}

// The grid's own tools on a list of many rows read a page at a time: the title menu on a right
// click, the find box (Ctrl+F) below the column's title finding rows far down without reading
// the rows between, Esc taking it back, and 全部选定 marking every row without reading them.
TEST_P(ListBaseTest, TheGridsTitleMenuFindBoxAndMarksWorkOnAListReadAPageAtATime)
{
    InstallGridTools();
    constexpr int kRows = 1200;
    manyPublishers(kRows);
    TTestList w;
    w.PageSize = 50;
    w.WindowRows = 200;
    w.resize(700, 500);
    ShowActive(w);
    TVXDBGrid* g = w.grid();
    EXPECT_EQ(w.CurrentCode(), u"P1200"_s);

    // The title menu on a right click on a title, every tool in reach.
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, cellOf(w, u"Code"_s));
    QMenu* menu = g->TitleMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList entries;
    for (QAction* a : menu->actions()) {
        entries << a->text();
        EXPECT_TRUE(a->isEnabled() || a->isSeparator()) << a->text().toStdString();
    }
    EXPECT_EQ(entries, (QStringList{u"输入及显示控制"_s, u"数据转入转出"_s, u"数据定位"_s, u"全部选定"_s, u"清除所选"_s, QString(),
                                     u"保存设置"_s, u"恢复设置"_s, QString(), u"数据输出"_s, u"数据图表"_s}));
    menu->hide();

    // The find box below the current column's title: its caption stays in sight.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellOf(w, u"Code"_s, 2));
    const QString start = w.CurrentCode();
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    TFindEdit* find = g->FindEdit();
    ASSERT_TRUE(find && find->isVisible());
    const QRect title = g->CellRect(g->Col(), 0);
    const QPoint titleBottom = g->viewport()->mapTo(find->parentWidget(), QPoint(title.left(), title.bottom()));
    EXPECT_EQ(find->geometry().top(), titleBottom.y() + 1);
    EXPECT_EQ(find->geometry().left(), titleBottom.x());
    SaveLook(w, u"listbase_findbox.png"_s);
    // Far down the list (by ISBN, P0003 is the third row from the end): found without reading
    // the rows between; Esc takes the list back to where the search started.
    QTest::keyClicks(find, u"p0003"_s);
    EXPECT_EQ(w.CurrentCode(), u"P0003"_s);
    EXPECT_LE(w.ADOqData->RecordCount(), 200);
    EXPECT_EQ(w.ADOqData->RowOffset() + w.ADOqData->RecNo(), kRows - 2);
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    EXPECT_EQ(w.CurrentCode(), start);
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find, u"P06"_s);
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(w.CurrentCode(), u"P0699"_s);   // the first in the list's order
    EXPECT_TRUE(g->hasFocus());

    // 全部选定 marks every row, none read for it; numpad + takes one back; 清除所选 clears.
    const int held = w.ADOqData->RecordCount();
    for (QAction* a : g->BuildTitleMenu()->actions())
        if (a->text() == u"全部选定")
            a->trigger();
    EXPECT_TRUE(g->Bookmarks().AllRecords());
    EXPECT_EQ(g->Bookmarks().Count(), kRows);
    EXPECT_EQ(w.ADOqData->RecordCount(), held);
    SaveLook(w, u"listbase_marks.png"_s);
    QTest::keyClick(g, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(g->Bookmarks().Count(), kRows - 1);
    EXPECT_FALSE(g->Bookmarks().CurrentRowSelected());
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.CurrentCode(), u"P0001"_s);
    EXPECT_TRUE(g->Bookmarks().CurrentRowSelected());
    EXPECT_LE(w.ADOqData->RecordCount(), 200);
    for (QAction* a : g->BuildTitleMenu()->actions())
        if (a->text() == u"清除所选")
            a->trigger();
    EXPECT_FALSE(g->Bookmarks().Any());
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
}

// A title click on a column of names orders them as a librarian reads them, by pinyin, read a
// page at a time on both engines; another column keeps its own order.
TEST_P(ListBaseTest, ATitleClickOnNamesOrdersThemByPinyin)
{
    publishers({u"重庆出版社"_s, u"北京大学出版社"_s, u"安徽人民出版社"_s, u"中华书局"_s, u"Xinhua"_s, u"商务印书馆"_s,
                u"人民文学出版社"_s, u"阿坝出版社"_s});
    TTestList w;
    w.ReadingOrderFields << u"Code"_s;   // the publisher's name is its code
    w.PageSize = 3;
    ShowActive(w);
    // ICU's order for Chinese: Chinese text before Latin letters, 重庆 read chóngqìng.
    const QStringList byPinyin{u"阿坝出版社"_s, u"安徽人民出版社"_s, u"北京大学出版社"_s, u"重庆出版社"_s,
                               u"人民文学出版社"_s, u"商务印书馆"_s, u"中华书局"_s, u"Xinhua"_s};
    const auto all = [&w] {
        QStringList out;
        for (w.ADOqData->First(); !w.ADOqData->Eof(); w.ADOqData->Next())
            out << w.CurrentCode();
        return out;
    };
    clickTitle(w, u"Code"_s);
    EXPECT_EQ(w.ADOqData->FetchedCount(), 3);
    EXPECT_EQ(all(), byPinyin);
    clickTitle(w, u"Code"_s);
    QStringList backwards = byPinyin;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(all(), backwards);
    EXPECT_EQ(shownTitles(w).first(), u"出版社▼"_s);
    EXPECT_EQ(titles(w).first(), u"出版社"_s);
    EXPECT_TRUE(seam.shown.isEmpty());
}

ZERDO_INSTANTIATE_ENGINES(ListBaseTest);
