// The grid's output tools as the operator reaches them: the Word document read back from its
// RTF, the export dialog's routes, the column settings dialog and the date picker.

#include "GuiScript.h"
#include "RtfReader.h"
#include "ScriptedPrintSeam.h"
#include "ScriptedSeam.h"
#include "uGridTools.h"
#include "uRtfWriter.h"
#include "uSheetReader.h"
#include "uVXDBGDlg.h"
#include "uVXDBGrid.h"
#include "uVXDocument.h"
#include "uVXEdits.h"
#include "uVXSetQueryDate.h"
#include "uVXTools.h"
#include "uVXTranOut.h"
#include "uVxDate.h"
#include "uVxMemTable.h"
#include "LookShots.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reads a whole file into memory. A file that cannot be opened, such as one an export never wrote,
// comes back as an empty array rather than as an error, and the checks that parse it then find no
// content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- A grid over a small table, with the tools installed ------------------------------------

class GridTools : public ::testing::Test {
protected:
    // Builds the scene every test shares. The current tool table is kept before InstallGridTools
    // replaces its hooks. A four-field table gets three records, and a grid on the form shows only
    // Name and Flag under Chinese titles, so every export carries two columns and three data rows.
    // The record names hold braces and a backslash, which RTF has to escape. The cursor is left on
    // the first record.
    void SetUp() override
    {
        saved = VXTools();
        InstallGridTools();
        table.FieldDefs().Add(u"Id"_s, ftInteger);
        table.FieldDefs().Add(u"Name"_s, ftString, 20);
        table.FieldDefs().Add(u"Flag"_s, ftBoolean);
        table.FieldDefs().Add(u"Day"_s, ftDate);
        table.Open();
        const QStringList names{u"{甲}"_s, u"乙\\丙"_s, u"丁"_s};
        // Record i gets Id i+1, the i-th name, a Flag that is true for even i, and the day
        // 2026-01-(i+1). The flags read true, false, true, which the exports render as 是, 否, 是.
        for (int i = 0; i < names.size(); ++i)
            table.AppendRecord({i + 1, names[i], i % 2 == 0, QDate(2026, 1, i + 1)});
        table.First();
        form.resize(640, 400);
        grid = new TVXDBGrid(&form);
        grid->setGeometry(10, 10, 600, 300);
        grid->AddColumn(u"Name"_s);
        grid->AddColumn(u"Flag"_s);
        grid->SetColumnTitle(0, u"书名"_s, Qt::AlignLeft);
        grid->SetColumnTitle(1, u"已还"_s, Qt::AlignLeft);
        grid->SetDataSource(&source);
        ShowActive(form);
    }
    // Puts back the tool table saved in SetUp, so the hooks installed here do not carry over into
    // tests that run later.
    void TearDown() override { VXTools() = saved; }

    QString path(const QString& name) const { return dir.filePath(name); }

    TVXTools saved;
    // Scripts and records the dialogs and messages the tools raise. fileNames queues the answers
    // the save dialogs get, fileRequests records each save dialog asked for, shown and texts
    // record the messages, and opened records the URLs opened.
    TScriptedSeam seam;
    TVxMemTable table;
    // Declared after table because it is built with the table's address, and members are
    // constructed in declaration order.
    TDataSource source{&table};
    QWidget form;
    // Created with form as its Qt parent, so form deletes it and the fixture never does.
    TVXDBGrid* grid = nullptr;
    // Every file a test writes goes into this directory, which is removed with the fixture. Some
    // tests count or check its entries, so each test must start with it empty.
    QTemporaryDir dir;
};

// Each of the five hooks must be set after InstallGridTools, because the tests below reach the
// dialogs through these hooks.
TEST_F(GridTools, EveryGridToolIsInstalled)
{
    const TVXTools& tools = VXTools();
    EXPECT_TRUE(tools.NewWordDocument && tools.ShowExportDialog && tools.ShowGridColumnsDialog && tools.ShowDatePicker
                && tools.ShowGridChart);
}

TEST_F(GridTools, TheWordExportWritesAFourByTwoTableAndRewritesTheSameFileNextTime)
{
    // One queued answer: the first export asks for the file name and takes this path.
    seam.fileNames = {path(u"grid.rtf"_s)};
    ASSERT_TRUE(grid->ExportToWord(QString(), QString(), grid));
    TRtfRead doc = ReadRtf(readAll(path(u"grid.rtf"_s)));
    EXPECT_TRUE(doc.codePage936);
    EXPECT_EQ(doc.fontTable, u"宋体;"_s);
    // A header row, then the three records. The names come back with their braces and backslash
    // intact, and Flag reads 是 or 否.
    const QList<QStringList> rows{{u"书名"_s, u"已还"_s}, {u"{甲}"_s, u"是"_s}, {u"乙\\丙"_s, u"否"_s}, {u"丁"_s, u"是"_s}};
    EXPECT_EQ(doc.rows, rows);
    // The finished file is opened once, as a local-file URL.
    EXPECT_EQ(seam.opened, QList<QUrl>{QUrl::fromLocalFile(path(u"grid.rtf"_s))});

    // The name is asked once per grid; the next export continues the document in that file.
    ASSERT_TRUE(grid->ExportToWord(u"第二次"_s, QString(), grid));
    doc = ReadRtf(readAll(path(u"grid.rtf"_s)));
    // The second export appends to the file: the same four rows follow the first four, and its
    // title stands as a paragraph.
    EXPECT_EQ(doc.rows, rows + rows);
    EXPECT_TRUE(doc.paragraphs.contains(u"第二次"_s));
    // Each export opens the file again. The single queued name was enough, and no message was
    // shown.
    EXPECT_EQ(seam.opened.size(), 2);
    EXPECT_TRUE(seam.shown.isEmpty());
}

// ---- The export dialog ----------------------------------------------------------------------

void choose(TFrmTranOut* d, int item)
{
    // Clicks the group's button with that id, as the operator would, at a point just inside its
    // top-left corner.
    QTest::mouseClick(d->RGPSelectGroup->button(item), Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(GridTools, TheExportDialogRunsEachRouteAndClosesAfterIt)
{
    // One row per route: the route chosen, the name typed, the save dialog's answer and the file
    // expected. The first row clicks OK with no route chosen.
    const struct {
        int item;            // -1: none chosen
        QString typed;       // the name typed into the dialog
        QString asked;       // the name the save dialog gives (empty: cancelled)
        QString written;     // the file that must exist afterwards (empty: none)
    } routes[] = {
        {-1, {}, {}, {}},
        // The Word route's save dialog cancelled: nothing written, nothing said.
        {TFrmTranOut::itWord, {}, {}, {}},
        {TFrmTranOut::itWord, {}, u"w.rtf"_s, u"w.rtf"_s},
        {TFrmTranOut::itExcel, {}, u"e.xlsx"_s, u"e.xlsx"_s},
        {TFrmTranOut::itExcel, {}, {}, {}},
        // A name typed is taken as the other formats take it, its extension added when it has
        // none; no save dialog asks for another.
        {TFrmTranOut::itWord, u"typed"_s, {}, u"typed.rtf"_s},
        {TFrmTranOut::itExcel, u"typed"_s, {}, u"typed.xlsx"_s},
        {TFrmTranOut::itTxt, u"t"_s, {}, u"t.txt"_s},
        {TFrmTranOut::itHtml, u"h.htm"_s, {}, u"h.htm"_s},
        {TFrmTranOut::itDbf, u"d.dbf"_s, {}, u"d.dbf"_s},
    };
    // Each route starts from a cleared seam with at most one save-dialog answer queued. An empty
    // asked queues nothing, and the seam answers that as a cancelled dialog.
    for (const auto& r : routes) {
        SCOPED_TRACE(r.item);
        seam.clear();
        seam.fileNames.clear();
        if (!r.asked.isEmpty())
            seam.fileNames.push_back(path(r.asked));
        // Read inside the script right after OK. It is true when that click alone closed the
        // dialog, whichever route ran.
        bool closedByOk = false;
        TModalScript script;
        script.then<TFrmTranOut>([&](TFrmTranOut* d) {
            EXPECT_EQ(d->windowTitle(), u"数据导出窗口"_s);
            // The dialog opens with no route chosen. The name edit is expected to be enabled in
            // every row, including the row with no route.
            EXPECT_EQ(d->ItemIndex(), -1);
            if (r.item >= 0)
                choose(d, r.item);
            EXPECT_TRUE(d->EdtFileName->isEnabled());
            if (!r.typed.isEmpty())
                d->EdtFileName->setText(path(r.typed));
            QTest::mouseClick(d->BtnOK, Qt::LeftButton);
            closedByOk = !d->isVisible();
        });
        // Runs modally: the script drives the dialog, and this call returns once the dialog has
        // closed.
        VXTools().ShowExportDialog(grid);
        // The script's step ran, and the dialog closed by itself rather than being closed by the
        // script.
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
        EXPECT_TRUE(closedByOk);
        // No route shows a message, the cancelled ones included. The text streamed out is the last
        // message, for the failure report.
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
        if (!r.written.isEmpty()) {
            EXPECT_TRUE(QFile::exists(path(r.written))) << r.written.toStdString();
        }
        // A save dialog only for Word and Excel without a name typed.
        EXPECT_EQ(seam.fileRequests.size(), r.typed.isEmpty() && (r.item == TFrmTranOut::itWord || r.item == TFrmTranOut::itExcel) ? 1 : 0);
    }
    // The Excel route wrote the grid's shown rows.
    TWorkbookData book;
    TFormatRefusal refusal;
    // Text(row, column) counts from 1. Row 1 holds the titles and row 4 the third record, so the
    // sheet has the header and all three shown rows.
    ASSERT_TRUE(ReadWorkbook(path(u"e.xlsx"_s), &book, &refusal)) << refusal.text.toStdString();
    EXPECT_EQ(book.sheets.value(0).Text(1, 1), u"书名"_s);
    EXPECT_EQ(book.sheets.value(0).Text(4, 1), u"丁"_s);
    // Seven files: w.rtf, e.xlsx, typed.rtf, typed.xlsx, t.txt, h.htm and d.dbf. The row with no
    // route and the two cancelled save dialogs added none.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 7);
    // The Word file typed began a document of its own: the grid's rows once, not after those of
    // the document the grid wrote to w.rtf.
    EXPECT_EQ(ReadRtf(readAll(path(u"typed.rtf"_s))).rows.size(), 4);
}

TEST_F(GridTools, TheExportDialogWantsANameAndTheButtonPicksOne)
{
    // The save dialog answers with a name that has no extension, and the Txt route adds .txt to
    // it.
    seam.fileNames = {path(u"picked"_s)};
    TModalScript script;
    script
        .then<TFrmTranOut>([&](TFrmTranOut* d) {
            choose(d, TFrmTranOut::itTxt);
            QTest::mouseClick(d->BtnOK, Qt::LeftButton);
            // OK with an empty name keeps the dialog open and shows exactly one message.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(seam.texts(), QStringList{u"文件名不能为空"_s});
            // The edit's button opens the save dialog; its answer becomes the name.
            d->EdtFileName->ButtonClick();
            EXPECT_EQ(d->EdtFileName->text(), path(u"picked"_s));
            // The second OK, with the picked name, writes the file and closes the dialog, which
            // lets the modal call return.
            QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        });
    ShowExportDialog(grid);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.forcedClose());
    // The text file is GB18030. It has one line per record, each field in double quotes, a tab
    // between fields, CRLF endings, no title row, and the flags as 是 or 否.
    EXPECT_EQ(QStringDecoder("GB18030").decode(readAll(path(u"picked.txt"_s))),
              u"\"{甲}\"\t\"是\"\r\n\"乙\\丙\"\t\"否\"\r\n\"丁\"\t\"是\"\r\n"_s);
    SaveLook(*grid, u"gridtools_grid.png"_s);
}

// Without a grid the routes that take the typed name refuse, say why and write nothing.
TEST_F(GridTools, TheExportDialogWithoutAGridSaysSoAndWritesNothing)
{
    // A dialog built directly has no grid. Each of the three routes that take the typed name must
    // refuse with the same message and stay open.
    for (const int item : {int(TFrmTranOut::itTxt), int(TFrmTranOut::itHtml), int(TFrmTranOut::itDbf)}) {
        SCOPED_TRACE(item);
        seam.clear();
        TFrmTranOut d;
        d.show();
        choose(&d, item);
        d.EdtFileName->setText(path(u"none"_s));
        QTest::mouseClick(d.BtnOK, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{u"网格参数不存在"_s});
        EXPECT_TRUE(d.isVisible());
    }
    // The temporary directory is still empty, so none of the refusing routes wrote a file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Each dialog is shown and its events processed so its layout settles before the picture. Every
// button of the export and column dialogs must then be at least as wide as its size hint, so no
// Chinese label is clipped. The date picker is pictured, but its buttons are not measured.
TEST_F(GridTools, ExportDialogRendersWholeChineseText)
{
    TFrmTranOut d;
    d.show();
    QApplication::processEvents();
    SaveLook(d, u"export_dialog.png"_s);
    TFrmDBGridDlg c(grid);
    c.show();
    QApplication::processEvents();
    SaveLook(c, u"columns_dialog.png"_s);
    TFrmSetQueryDate p(nullptr);
    p.show();
    QApplication::processEvents();
    SaveLook(p, u"date_picker.png"_s);
    for (QWidget* w : {static_cast<QWidget*>(&d), static_cast<QWidget*>(&c)})
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
}

// PrintDBGrid goes through the print seam. The first call, with preview true, records a preview.
// With printAnswer false, the print dialog counts as cancelled, so the call records print and
// returns false.
TEST_F(GridTools, PrintDBGridPrintsTheShownColumnsUnderTheTitles)
{
    TScriptedPrintSeam printSeam;
    EXPECT_TRUE(PrintDBGrid(grid, u"借阅清单"_s, u"二〇二六年"_s, u"合计 3 册"_s, true));
    printSeam.printAnswer = false;
    EXPECT_FALSE(PrintDBGrid(grid, u"借阅清单"_s, QString(), QString(), false));
    EXPECT_EQ(printSeam.calls, QStringList({u"preview"_s, u"print"_s}));
    // The first document was the one painted (the cancelled dialog painted nothing).
    printSeam.printAnswer = true;
    // A confirmed print paints a page. It must hold the title, the subtitle, both column titles,
    // the first and last names and the footer text.
    EXPECT_TRUE(PrintDBGrid(grid, u"借阅清单"_s, u"二〇二六年"_s, u"合计 3 册"_s, false));
    ASSERT_TRUE(printSeam.page);
    const QStringList texts = printSeam.page->allTexts();
    for (const QString& t : {u"借阅清单"_s, u"二〇二六年"_s, u"书名"_s, u"已还"_s, u"{甲}"_s, u"丁"_s, u"合计 3 册"_s})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " in " << texts.join(u'|').toStdString();
    // Printing leaves the cursor on the first record, where SetUp put it.
    EXPECT_EQ(table.RecNo(), 1);
}

// 150 records fill at least two pages. Each page must carry the head line, the title, the Name
// caption and the foot exactly once. The other texts that begin with 书, taken across the pages in
// order, must be the 150 records from first to last, none lost or repeated.
TEST(DatasetToPrinter, EveryPageHasTheHeadTheCaptionsAndTheFootAndEveryRecordPrintsOnce)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"Name"_s, ftString, 20);
    t.Open();
    t.FieldByName(u"Name"_s)->SetDisplayLabel(u"书名"_s);
    for (int i = 1; i <= 150; ++i)
        t.AppendRecord({u"书%1"_s.arg(i)});
    TScriptedPrintSeam printSeam;
    TVXDatasetToPrinter printer;
    printer.DataSet = &t;
    printer.Title = u"图书清单"_s;
    printer.Header = {u"某某图书馆"_s};
    printer.Footer = {u"页脚"_s};
    ASSERT_TRUE(printer.Print());
    ASSERT_GE(printSeam.pages, 2);
    ASSERT_EQ(printSeam.page->pageCount(), printSeam.pages);
    QStringList records;
    for (int p = 0; p < printSeam.pages; ++p) {
        const QStringList texts = printSeam.page->texts(p);
        for (const QString& head : {u"某某图书馆"_s, u"图书清单"_s, u"书名"_s, u"页脚"_s})
            EXPECT_EQ(texts.count(head), 1) << p << " " << head.toStdString();
        // The caption 书名 also begins with 书, so it is left out. The head and the title do not
        // begin with 书.
        for (const QString& x : texts)
            if (x.startsWith(u"书"_s) && x != u"书名"_s)
                records << x;
    }
    ASSERT_EQ(records.size(), 150);
    EXPECT_EQ(records.first(), u"书1"_s);
    EXPECT_EQ(records.last(), u"书150"_s);
}

// ---- The column settings dialog -------------------------------------------------------------

QList<bool> checks(const QListWidget* list)
{
    // True for each row whose item is checked, in list order.
    QList<bool> out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->checkState() == Qt::Checked);
    return out;
}

void setChecks(QListWidget* list, const QList<bool>& on)
{
    // Rows past the end of on are unchecked, because value() gives false out of range.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on.value(i) ? Qt::Checked : Qt::Unchecked);
}

TEST_F(GridTools, TheColumnDialogShowsHidesAndSetsWhereTheCursorStops)
{
    // The grid now has four columns, Name, Flag, Id and Day, with Id hidden, so both lists have
    // four rows.
    grid->AddColumn(u"Id"_s);
    grid->AddColumn(u"Day"_s);
    grid->Columns()[2]->SetVisible(false);
    // The cases run in turn on the same grid. shown and stops, when not empty, are the checks left
    // in the lists. menu is a dialog action triggered first. ok picks OK or Cancel. visible and
    // tabStops are what the grid must hold afterwards.
    const struct {
        QList<bool> shown;      // LbxColumns as left by the operator
        QList<bool> stops;      // LbxTabStop
        QAction* TFrmDBGridDlg::*menu;   // a menu entry run first, or none
        bool ok;
        QList<bool> visible;    // the grid's columns afterwards
        QList<bool> tabStops;
    } cases[] = {
        {{true, false, true, true}, {false, false, true, false}, nullptr, true, {true, false, true, true}, {false, false, true, false}},
        {{}, {}, &TFrmDBGridDlg::N3, true, {true, true, true, true}, {true, true, true, true}},
        {{}, {}, &TFrmDBGridDlg::N2, false, {true, true, true, true}, {true, true, true, true}},
        {{}, {}, &TFrmDBGridDlg::N2, true, {false, false, false, false}, {true, true, true, true}},
    };
    // By the table, N3 followed by OK makes every column visible, and N2 followed by OK hides them
    // all. The third case runs N2 but cancels, so the grid keeps what the second case left.
    // visibleBefore is read afresh for each case because the case before changed it.
    for (const auto& c : cases) {
        const QList<bool> visibleBefore = [&] {
            QList<bool> v;
            for (int i = 0; i < grid->Columns().Count(); ++i)
                v.append(grid->Columns()[i]->Visible());
            return v;
        }();
        TModalScript script;
        script.then<TFrmDBGridDlg>([&](TFrmDBGridDlg* d) {
            EXPECT_EQ(d->windowTitle(), u"数据编辑框参数设定"_s);
            EXPECT_EQ(d->LbxColumns->item(0)->text(), u"书名"_s);
            // The column list opens mirroring each column's visibility, while the tab-stop list
            // opens with every row unchecked.
            EXPECT_EQ(checks(d->LbxColumns), visibleBefore);
            EXPECT_EQ(checks(d->LbxTabStop), QList<bool>(4, false));
            // A pointer to member: the case names which action of the running dialog to trigger.
            if (c.menu)
                (d->*c.menu)->trigger();
            if (!c.shown.isEmpty())
                setChecks(d->LbxColumns, c.shown);
            if (!c.stops.isEmpty())
                setChecks(d->LbxTabStop, c.stops);
            QTest::mouseClick(c.ok ? d->BtnOk : d->BtnCancel, Qt::LeftButton);
        });
        // Opens through the installed hook. The script has closed the dialog before this call
        // returns.
        VXTools().ShowGridColumnsDialog(grid, 0);
        EXPECT_TRUE(script.finished());
        QList<bool> visible, stops;
        for (int i = 0; i < grid->Columns().Count(); ++i) {
            visible.append(grid->Columns()[i]->Visible());
            stops.append(grid->Columns()[i]->TabStop());
        }
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(stops, c.tabStops);
    }
}

// ---- The date picker ------------------------------------------------------------------------

class DatePicker : public GridTools {
protected:
    // Pins today to 2026-03-15 through the TodayClock hook after the grid scene is built. TearDown
    // restores the clock before the base teardown, the reverse of this order.
    void SetUp() override
    {
        GridTools::SetUp();
        savedClock = TvxDate::TodayClock();
        TvxDate::TodayClock() = [] { return QDate(2026, 3, 15); };
    }
    void TearDown() override
    {
        TvxDate::TodayClock() = savedClock;
        GridTools::TearDown();
    }
    std::function<QDate()> savedClock;
};

void doubleClickSelected(QCalendarWidget* calendar)
{
    // Finds the calendar's item view and double-clicks the centre of its current cell in the
    // viewport. If the view is missing, the ASSERT ends only this helper, not the calling test.
    auto* view = calendar->findChild<QAbstractItemView*>();
    ASSERT_TRUE(view);
    const QPoint at = view->visualRect(view->currentIndex()).center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(DatePicker, EnterOrADoubleClickWritesTheDayIntoTheFieldOrJustCloses)
{
    TField* day = table.FieldByName(u"Day"_s);
    // withField: whether a date field is passed. byEnter: Return instead of a double click.
    // moveDays: how far from today the selection is moved first.
    const struct {
        bool withField;
        bool byEnter;
        int moveDays;
    } cases[] = {{true, true, 0}, {true, false, 2}, {false, false, 0}, {false, true, 0}};
    for (const auto& c : cases) {
        // A case that wrote the date leaves the table in edit. Cancelling restores record 1 and
        // its day, 2026-01-01, before the next case.
        if (table.State() != dsBrowse)
            table.Cancel();
        table.First();
        int result = -1;
        TModalScript script;
        script.then<TFrmSetQueryDate>([&](TFrmSetQueryDate* d) {
            EXPECT_EQ(d->windowTitle(), u"选择日期"_s);
            // The calendar opens on the pinned today.
            EXPECT_EQ(d->MonthCalendar->selectedDate(), QDate(2026, 3, 15));
            d->MonthCalendar->setSelectedDate(QDate(2026, 3, 15).addDays(c.moveDays));
            // Captures the dialog's result code when it finishes.
            QObject::connect(d, &QDialog::finished, d, [&](int r) { result = r; });
            if (c.byEnter)
                QTest::keyClick(d, Qt::Key_Return);
            else
                doubleClickSelected(d->MonthCalendar);
        });
        VXTools().ShowDatePicker(c.withField ? day : nullptr, grid);
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
        // With a field, both gestures accept and write the selected day, which puts the table in
        // edit. Without a field, the same gestures reject, and the table stays in browse with its
        // day unchanged.
        if (c.withField) {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(table.State(), dsEdit);
            EXPECT_EQ(day->AsDate(), QDate(2026, 3, 15).addDays(c.moveDays));
        } else {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_EQ(table.State(), dsBrowse);
            EXPECT_EQ(day->AsDate(), QDate(2026, 1, 1));
        }
    }
    // Esc closes it too; the caller gets its control back.
    TModalScript esc;
    esc.then<TFrmSetQueryDate>([](TFrmSetQueryDate* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // ShowDatePicker returns the control passed in once the dialog has closed, and Esc closes it
    // without the script forcing it.
    EXPECT_EQ(ShowDatePicker(nullptr, grid), grid);
    EXPECT_FALSE(esc.forcedClose());
}
} // namespace
