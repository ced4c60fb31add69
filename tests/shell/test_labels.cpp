// Labels and reader cards: the run checks, bar-code runs, spine labels of a range with a prefix,
// reprints by code, the tabs, printing through the templates, and the card-back text.

#include "AppDbTest.h"
#include "GuiScript.h"
#include "ScriptedPrintSeam.h"
#include "uBarHelp.h"
#include "uPrintBar.h"
#include "uPrintBarRules.h"
#include "uPrintReaderCard.h"
#include "uReportActions.h"
#include "uReportDesign.h"
#include "uVxMemTable.h"
#include "LookShots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {
// Reads one field from each row, starting at the first. It leaves the cursor at Eof and returns an
// empty list for an empty table.
QStringList column(TDataSet& t, const QString& field)
{
    QStringList out;
    t.First();
    while (!t.Eof()) {
        out << t.FieldByName(field)->AsString();
        t.Next();
    }
    return out;
}
} // namespace

// Each case breaks one rule, and the expected message shows which check fires. An empty string
// means the run is accepted.
TEST(LabelRules, RunsAreCheckedInOrder)
{
    struct TCase {
        QString prefix, from, to;
        int quantity;
        QString message;
    };
    // The 20-digit end also differs in length from "1", yet the range message is expected, so the
    // range check runs before the length check. In the next case, 25 P's plus 6 digits make 31
    // characters. The case after that asks for 999999 labels.
    const TCase cases[] = {
        {{}, {}, QStringLiteral("3"), 1, QStringLiteral("请输入起始或终止号码！")},
        {{}, QStringLiteral("1a"), QStringLiteral("3"), 1, QStringLiteral("号码必须是数字！")},
        {{}, QStringLiteral("010"), QStringLiteral("009"), 1, QStringLiteral("起始号码不能大于终止号码！")},
        {{}, QStringLiteral("9"), QStringLiteral("10"), 1, QStringLiteral("起始号码和终止号码长度必须相等！")},
        {{}, QStringLiteral("1"), QStringLiteral("99999999999999999999"), 1, QStringLiteral("号码超出范围！")},
        {QString(25, QLatin1Char('P')), QStringLiteral("000001"), QStringLiteral("000002"), 1, QStringLiteral("条码不能超过30个字符！")},
        {{}, QStringLiteral("000001"), QStringLiteral("999999"), 1, QStringLiteral("一次最多生成100000个标签！")},
        {QStringLiteral("A"), QStringLiteral("001"), QStringLiteral("003"), 2, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckLabelRun(c.prefix, c.from, c.to, c.quantity), c.message) << c.from.toStdString();

    struct TRun {
        QString prefix, from, to;
        int quantity;
        QStringList codes;
    };
    // The prefix is trimmed (" A " becomes A001), and each code repeats quantity times in a row.
    // 0099 to 0101 keeps four digits across the carry to 0100, and quantity 0 gives no codes.
    const TRun runs[] = {
        {QStringLiteral(" A "), QStringLiteral("001"), QStringLiteral("003"), 2,
         {QStringLiteral("A001"), QStringLiteral("A001"), QStringLiteral("A002"), QStringLiteral("A002"), QStringLiteral("A003"), QStringLiteral("A003")}},
        {{}, QStringLiteral("0099"), QStringLiteral("0101"), 1, {QStringLiteral("0099"), QStringLiteral("0100"), QStringLiteral("0101")}},
        {QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("5"), 0, {}},
    };
    for (const auto& r : runs)
        EXPECT_EQ(BarcodeRun(r.prefix, r.from, r.to, r.quantity), r.codes) << r.from.toStdString();
}

namespace {
// Fixture per engine. It points the report folder at the source templates and seeds five books and
// one periodical.
class LabelTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetReportFolder(QStringLiteral(ZERDO_SOURCE_DIR "/report"));
        // SortNum is N plus the code's last character, so TS003 gets N3.
        for (const char* code : {"TS001", "TS002", "TS003", "TS004", "X002"})
            db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name, SortCode, SortNum, CodeSet) VALUES (?, '书', 'I247', ?, '1')"),
                      {QString::fromLatin1(code), QStringLiteral("N%1").arg(QString::fromLatin1(code).right(1))});
        // This periodical shares code TS002 with a book, so the book/periodical flag decides which
        // table is read.
        db().exec(QStringLiteral("INSERT INTO Magzinfo (Code, Name, SortCode, SortNum, CodeSet) VALUES ('TS002', '刊', 'G2', 'K1', '2')"));
    }
    void TearDown() override
    {
        // The report folder is reset before the base teardown runs.
        SetReportFolder({});
        AppDbTest::TearDown();
    }
};
} // namespace

TEST_P(LabelTest, SpineRangesTakeThePrefixAndCarryTheItemCode)
{
    TVxMemTable t;
    DefineBookmarkTable(t);
    t.Open();
    // With the flag false, Bookinfo is read for the codes prefix plus number, TS002 to TS004. X002
    // falls outside.
    FillSpineLabels(t, db(), false, QStringLiteral("TS"), QStringLiteral("002"), QStringLiteral("004"));
    EXPECT_EQ(column(t, QStringLiteral("BarCode")), (QStringList{QStringLiteral("TS002"), QStringLiteral("TS003"), QStringLiteral("TS004")}));
    EXPECT_EQ(column(t, QStringLiteral("Scode2")), (QStringList{QStringLiteral("N2"), QStringLiteral("N3"), QStringLiteral("N4")}));
    EXPECT_EQ(column(t, QStringLiteral("Scode1")).value(0), QStringLiteral("I247"));
    EXPECT_EQ(column(t, QStringLiteral("Scode3")).value(0), QStringLiteral("1"));
    // With the flag true, only Magzinfo is read. Of TS001 to TS009, only TS002 exists there,
    // giving G2.
    FillSpineLabels(t, db(), true, QStringLiteral("TS"), QStringLiteral("001"), QStringLiteral("009"));
    EXPECT_EQ(column(t, QStringLiteral("Scode1")), QStringList{QStringLiteral("G2")});
    FillSpineLabels(t, db(), false, QStringLiteral("ZZ"), QStringLiteral("1"), QStringLiteral("9"));
    // The table held a row before this call, so each fill replaces the earlier rows instead of
    // adding to them.
    EXPECT_TRUE(t.IsEmpty());
    // A quote in the range is a value like any other.
    FillSpineLabels(t, db(), false, QStringLiteral("'"), QStringLiteral("0"), QStringLiteral("9"));
    EXPECT_TRUE(t.IsEmpty());
}

TEST_P(LabelTest, ReprintsAppendKnownItemsAndRefuseUnknownOnes)
{
    TVxMemTable spine, bars;
    DefineBookmarkTable(spine);
    DefineBarcodeTable(bars);
    // An empty string means appended. Otherwise the message names the code and the kind searched,
    // and the table is left unchanged.
    EXPECT_EQ(AppendReprint(spine, db(), true, false, {}, QStringLiteral("TS003")), QString());
    EXPECT_EQ(AppendReprint(spine, db(), true, false, {}, QStringLiteral("NONE")), QStringLiteral("没有编号为 NONE 的图书！"));
    EXPECT_EQ(AppendReprint(spine, db(), true, true, {}, QStringLiteral("TS003")), QStringLiteral("没有编号为 TS003 的期刊！"));
    EXPECT_EQ(column(spine, QStringLiteral("BarCode")), QStringList{QStringLiteral("TS003")});
    // A bar-code reprint reads no item table: prefix A plus 77 is appended as A77.
    EXPECT_EQ(AppendReprint(bars, db(), false, false, QStringLiteral("A"), QStringLiteral("77")), QString());
    EXPECT_EQ(column(bars, QStringLiteral("Barcode")), QStringList{QStringLiteral("A77")});
}

TEST_P(LabelTest, TheWindowMakesPrintsAndReprints)
{
    TScriptedPrintSeam printer;
    TFrmPrintBar w;
    ShowActive(w);
    // The bar-code run is chosen by default, with its template, and the type box is hidden.
    EXPECT_EQ(w.CurrentTemplate, QStringLiteral("PrintBar.rmf"));
    EXPECT_FALSE(w.Cbxtype->isVisible());

    // Nothing made yet: nothing to print.
    QTest::mouseClick(w.Btpreview, Qt::LeftButton);
    EXPECT_TRUE(printer.calls.isEmpty());
    // Preview with an empty table reaches no printer call.
    EXPECT_EQ(seam.lastText(), QStringLiteral("没有可以打印的标签，请先生成！"));

    w.EditFrom->setText(QStringLiteral("9"));
    w.EditTo->setText(QStringLiteral("10"));
    QTest::mouseClick(w.Btmake, Qt::LeftButton);
    EXPECT_EQ(seam.lastText(), QStringLiteral("起始号码和终止号码长度必须相等！"));
    // The length check fails, so nothing is made.
    EXPECT_TRUE(w.TblBarcode.IsEmpty());

    w.EditFront->setText(QStringLiteral("A"));
    w.EditFrom->setText(QStringLiteral("01"));
    w.EditTo->setText(QStringLiteral("30"));
    QTest::mouseClick(w.Btmake, Qt::LeftButton);
    // A01 to A30 gives 30 records.
    EXPECT_EQ(w.TblBarcode.RecordCount(), 30);
    QTest::mouseClick(w.Btpreview, Qt::LeftButton);
    ASSERT_EQ(printer.calls, QStringList{QStringLiteral("preview")});
    // The 30 labels fill two pages, and A30 is on the second (index 1).
    EXPECT_EQ(printer.pages, 2);
    EXPECT_TRUE(printer.page->texts(1).contains(QStringLiteral("A30")));
    QTest::mouseClick(w.Btprint, Qt::LeftButton);
    EXPECT_EQ(printer.calls.last(), QStringLiteral("print"));

    // Spine labels of a range.
    w.Rb2->setChecked(true);
    EXPECT_EQ(w.CurrentTemplate, QStringLiteral("PrintLab.rmf"));
    // Spine labels switch the template and show the type box.
    EXPECT_TRUE(w.Cbxtype->isVisible());
    w.EditFront->setText(QStringLiteral("TS"));
    w.EditFrom->setText(QStringLiteral("001"));
    w.EditTo->setText(QStringLiteral("003"));
    QTest::mouseClick(w.Btmake, Qt::LeftButton);
    // TS001 to TS003 are all books, so three rows.
    EXPECT_EQ(w.TblBookmark.RecordCount(), 3);

    // 补打: the tab follows its own radio button; Enter appends the typed code.
    w.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(w.CurrentTemplate, QStringLiteral("PrintBar.rmf"));
    // The reprint tab disables Btmake and empties the bar table. The template follows that tab's
    // own radio button, Rbb1.
    EXPECT_FALSE(w.Btmake->isEnabled());
    EXPECT_TRUE(w.TblBarcode.IsEmpty());
    w.Rbb2->setChecked(true);
    EXPECT_EQ(w.CurrentTemplate, QStringLiteral("PrintLab.rmf"));
    w.EditCode->setFocus();
    QTest::keyClicks(w.EditCode, QStringLiteral("TS004"));
    QTest::keyClick(w.EditCode, Qt::Key_Return);
    QTest::keyClicks(w.EditCode, QStringLiteral("NONE"));
    QTest::keyClick(w.EditCode, Qt::Key_Return);
    EXPECT_EQ(seam.lastText(), QStringLiteral("没有编号为 NONE 的图书！"));
    EXPECT_EQ(column(w.TblBookmark, QStringLiteral("BarCode")), QStringList{QStringLiteral("TS004")});
    // The edit is cleared after each Enter, the refused code included, so codes can be typed one
    // after another.
    EXPECT_TRUE(w.EditCode->text().isEmpty());
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 1);
    // Deleting a row of the grid asks first.
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 0));
    // Answers are used in order: No keeps the row on the first Delete, and Yes removes it on the
    // second.
    seam.answers = {mbNo, mbYes};
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(seam.lastText(), QStringLiteral("是否删除此记录？"));
    EXPECT_EQ(w.TblBookmark.RecordCount(), 1);
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete);
    EXPECT_TRUE(w.TblBookmark.IsEmpty());
    w.PageControl1->setCurrentIndex(0);
    // Back on the first tab, the template again follows Rb2.
    EXPECT_EQ(w.CurrentTemplate, QStringLiteral("PrintLab.rmf"));   // Rb2 is still checked there
    EXPECT_TRUE(w.Btmake->isEnabled());
    SaveLook(w, QStringLiteral("printbar.png"));
}

namespace {
QStringList titles(const QTableView* grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Every cell of the grid's model as display text, row by row.
QList<QStringList> rows(const QTableView* grid)
{
    QList<QStringList> out;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        out << row;
    }
    return out;
}

// Clicks the centre of the tab as an operator would, so the switch goes through the tab bar
// instead of setCurrentIndex.
void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Enter after the code is what appends it.
void typeCode(QLineEdit* edit, const QString& code)
{
    QTest::keyClicks(edit, code);
    QTest::keyClick(edit, Qt::Key_Return);
}
} // namespace

// The reprint grid shows the columns of the kind chosen, titled in Chinese, from the moment the
// kind is chosen, and each label as its code is entered; a preview leaves it as it was.
TEST_P(LabelTest, TheReprintGridShowsTheChosenKindsColumnsAndEachRowAsItIsAdded)
{
    TScriptedPrintSeam printer;
    TFrmPrintBar w;
    ShowActive(w);
    clickTab(w.PageControl1, 1);
    ASSERT_EQ(w.PageControl1->currentIndex(), 1);
    EXPECT_EQ(titles(w.DBGrid1), QStringList{QStringLiteral("条形码")});

    // The spine columns appear as soon as the kind is chosen, before any row exists.
    QTest::mouseClick(w.Rbb2, Qt::LeftButton);
    ASSERT_TRUE(w.Rbb2->isChecked());
    const QStringList spineTitles{QStringLiteral("分类号"), QStringLiteral("书次号"), QStringLiteral("卷册号"), QStringLiteral("图书编号")};
    EXPECT_EQ(titles(w.DBGrid1), spineTitles);
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0);

    w.EditCode->setFocus();
    typeCode(w.EditCode, QStringLiteral("TS002"));
    // The row takes SortCode, SortNum and CodeSet of book TS002, then its code.
    EXPECT_EQ(rows(w.DBGrid1), (QList<QStringList>{{QStringLiteral("I247"), QStringLiteral("N2"), QStringLiteral("1"), QStringLiteral("TS002")}}));
    typeCode(w.EditCode, QStringLiteral("TS003"));
    EXPECT_EQ(rows(w.DBGrid1).size(), 2);
    EXPECT_EQ(rows(w.DBGrid1).value(1), (QStringList{QStringLiteral("I247"), QStringLiteral("N3"), QStringLiteral("1"), QStringLiteral("TS003")}));

    QTest::mouseClick(w.Btpreview, Qt::LeftButton);
    ASSERT_EQ(printer.calls, QStringList{QStringLiteral("preview")});
    EXPECT_TRUE(printer.page->allTexts().contains(QStringLiteral("I247")));
    EXPECT_EQ(titles(w.DBGrid1), spineTitles);
    // The preview neither clears nor reshapes the grid.
    EXPECT_EQ(rows(w.DBGrid1).size(), 2);
    SaveLook(w, QStringLiteral("printbar_reprint_spine.png"));

    // Back to bar codes: their one column, empty, then each code typed with the prefix.
    QTest::mouseClick(w.Rbb1, Qt::LeftButton);
    EXPECT_EQ(titles(w.DBGrid1), QStringList{QStringLiteral("条形码")});
    // Switching the kind back empties the grid.
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0);
    QTest::keyClicks(w.EditFrontb, QStringLiteral("A"));
    w.EditCode->setFocus();
    typeCode(w.EditCode, QStringLiteral("0077"));
    typeCode(w.EditCode, QStringLiteral("0078"));
    EXPECT_EQ(rows(w.DBGrid1), (QList<QStringList>{{QStringLiteral("A0077")}, {QStringLiteral("A0078")}}));
    // On failure, the last message is printed.
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    SaveLook(w, QStringLiteral("printbar_reprint_bars.png"));
}

TEST_P(LabelTest, AMissingTemplateIsNamed)
{
    QTemporaryDir empty;
    SetReportFolder(empty.path());
    TScriptedPrintSeam printer;
    TFrmPrintBar w;
    ShowActive(w);
    w.EditFrom->setText(QStringLiteral("1"));
    w.EditTo->setText(QStringLiteral("2"));
    // A run is made first, so the refusal can only come from the missing template and not from an
    // empty table.
    QTest::mouseClick(w.Btmake, Qt::LeftButton);
    QTest::mouseClick(w.Btpreview, Qt::LeftButton);
    EXPECT_TRUE(printer.calls.isEmpty());
    EXPECT_EQ(seam.lastText(), QStringLiteral("报表模板 PrintBar.rmf 不存在"));
}

TEST_P(LabelTest, TheCardBackTextIsSavedOnExitAndKeptOnEsc)
{
    // Both readers are in class 学生. The tests below tell them apart by name.
    db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode) VALUES ('R1', '张三', '学生'), ('R2', '李四', '学生')"));
    const QString select = QStringLiteral("SELECT * FROM Readerinfo");
    {
        TFrmPrintReaderCard w(select, {}, QStringLiteral("Code"), 0);
        ShowActive(w);
        EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
        w.Memo1->setPlainText(QStringLiteral("请爱护图书"));
        QTest::mouseClick(w.BtExit, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    // Exit stores the card-back text in AcctInfo.Rcardmemo.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Rcardmemo FROM AcctInfo")).toString(), QStringLiteral("请爱护图书"));
    {
        TFrmPrintReaderCard w(select, {}, QStringLiteral("Code"), 0);
        ShowActive(w);
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("请爱护图书"));
        w.Memo1->setPlainText(QStringLiteral("不存"));
        QTest::keyClick(w.Memo1, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    }
    // Esc closed the window without storing the edited text.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Rcardmemo FROM AcctInfo")).toString(), QStringLiteral("请爱护图书"));

    TScriptedPrintSeam printer;
    // The condition binds R2 as a parameter, so only that reader is printed.
    TFrmPrintReaderCard w(select, TSqlCondition(QStringLiteral("Code = ?"), {QStringLiteral("R2")}), QStringLiteral("Code"), 0);
    ShowActive(w);
    QTest::mouseClick(w.SbtPreview, Qt::LeftButton);
    ASSERT_EQ(printer.calls, QStringList{QStringLiteral("preview")});
    EXPECT_TRUE(printer.page->texts(0).contains(QStringLiteral("李四")));
    EXPECT_FALSE(printer.page->texts(0).contains(QStringLiteral("张三")));
    w.Rb2->setChecked(true);
    QTest::mouseClick(w.SbtPreview, Qt::LeftButton);
    // With Rb2 checked, the page carries the stored card-back text.
    EXPECT_TRUE(printer.page->texts(0).contains(QStringLiteral("请爱护图书")));
    SaveLook(w, QStringLiteral("readercard.png"));

    // A list of the first rows only prints those.
    TFrmPrintReaderCard first(select, {}, QStringLiteral("Code"), 1);
    ShowActive(first);
    QTest::mouseClick(first.SbtPreview, Qt::LeftButton);
    EXPECT_TRUE(printer.page->texts(0).contains(QStringLiteral("张三")));
    EXPECT_FALSE(printer.page->texts(0).contains(QStringLiteral("李四")));
}

ZERDO_INSTANTIATE_ENGINES(LabelTest);

TEST(LabelWindows, TheTemplateDialogSavesWholeAndTheHelpShowsItsText)
{
    TScriptedSeam seam;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PrintBar.rmf"));
    // Works on a copy, so saving leaves the source template untouched.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZERDO_SOURCE_DIR "/report/PrintBar.rmf"), path));
    {
        TFrmReportDesign d(path);
        ASSERT_TRUE(d.LoadTemplate());
        ShowActive(d);
        // The shipped template lays labels out in 3 columns.
        EXPECT_EQ(d.EditColumns->value(), 3);
        d.EditColumns->setValue(2);
        d.CbxSymbology->setCurrentText(QStringLiteral("Code39"));
        EXPECT_FALSE(d.PreviewImage().isNull());
        SaveLook(d, QStringLiteral("reportdesign.png"));
        QTest::mouseClick(d.BtSave, Qt::LeftButton);
        EXPECT_EQ(seam.lastText(), QStringLiteral("报表模板已保存！"));
    }
    TFrmReportDesign back(path);
    ASSERT_TRUE(back.LoadTemplate());
    // A new dialog reads back the saved columns and symbology.
    EXPECT_EQ(back.Def().labels.columns, 2);
    EXPECT_EQ(back.CbxSymbology->currentText(), QStringLiteral("Code39"));
    // Saving writes the file in place and leaves no other file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("PrintBar.rmf")});

    TFrmReportDesign missing(dir.filePath(QStringLiteral("none.rmf")));
    EXPECT_FALSE(missing.LoadTemplate());
    // The message names only the file, not its folder.
    EXPECT_EQ(seam.lastText(), QStringLiteral("报表模板 none.rmf 不存在"));

    TFrmBarHelp help;
    ShowActive(help);
    EXPECT_TRUE(help.windowTitle() == QStringLiteral("报表帮助"));
    EXPECT_TRUE(TFrmBarHelp::HelpText().startsWith(QStringLiteral("1、打印条码时,输入前缀,号码从多少到多少(小到大),选择允许重复")));
    SaveLook(help, QStringLiteral("barhelp.png"));
}
