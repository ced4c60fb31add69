// The ten maintenance lists as the program opens them, each with the data-aware grid's own tools
// driven by the mouse and the keys: the row marks (numpad +, Ctrl+Enter, the title menu's
// 全部选定 and 清除所选) and 删除 of the marked rows, the title menu on a right click with 数据定位
// and Ctrl+F (the find box), every route of the export dialog, the chart and column dialogs
// opened from it, and 导出Excel from the list's print menu.

#include "MainWindowFixture.h"
#include "RtfReader.h"
#include "uGridTools.h"
#include "uListGrid.h"
#include "uMDIBaseData.h"
#include "uSchema.h"
#include "uSheetReader.h"
#include "uSqlDataSet.h"
#include "uVXDBGDlg.h"
#include "uVXDBGrid.h"
#include "uVXEdits.h"
#include "uVXTranOut.h"
#include "uVXdbgridChart.h"
#include "LookShots.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtCharts/QChart>

#include <shapefil.h>

using namespace Qt::StringLiterals;

namespace {

class ListGridsTest : public MainWindowTest {
protected:
    void seed() override
    {
        // As the program starts: the grid's tools and the lists' Excel export.
        InstallGridTools();
        InstallListExcelExport();
        const QString day = db().dialect().dateParam();
        const QString money = db().dialect().moneyParam();
        const QDate d(2026, 6, 1);
        for (auto [code, qty] : {std::pair{"学生", 5}, {"教师", 10}, {"职工", 3}})
            db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, CeQty1, LimitDay1) VALUES (?, ?, 30, 2, 14)"_s,
                      {QString::fromUtf8(code), qty});
        // Every reader a 教师, the first type in the list's order (by pinyin).
        for (auto [code, name, type, dept, deposit] : {std::tuple{"R001", "张三", "教师", "一班", 50.0},
                                                        {"R002", "李四", "教师", "二班", 30.0},
                                                        {"R003", "王五", "教师", "办公室", 0.0}})
            db().exec(u"INSERT INTO Readerinfo (Code, Name, SortCode, Department, DepoSum, Isstop) VALUES (?, ?, ?, ?, ?, ?)"_s,
                      {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(dept),
                       deposit, false});
        const auto item = [](const char* code, const char* name, const char* writer, double price) {
            return std::tuple{QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(writer), price};
        };
        const std::tuple<QString, QString, QString, double> items[] = {
            item("B001", "数据库原理", "王珊", 39.5), item("B002", "红楼梦", "曹雪芹", 45), item("B003", "三国演义", "罗贯中", 38)};
        for (const auto& [code, name, writer, price] : items) {
            db().exec(u"INSERT INTO Bookinfo (Code, Name, Writer, Publisher, BookPrice, RegDate) VALUES (?, ?, ?, '人民文学出版社', ?, %1)"_s.arg(day),
                      {code, name, writer, price, d});
            db().exec(u"INSERT INTO BookinfoPre (Name, Writer, Publisher, BookPrice) VALUES (?, ?, '人民文学出版社', ?)"_s,
                      {name, writer, price});
            db().exec(u"INSERT INTO Magzinfo (Code, Name, Writer, BookPrice, Orderyear, PeriodNo, RegDate) VALUES (?, ?, ?, ?, '2026', '1', %1)"_s.arg(day),
                      {QString(code).replace(u'B', u'M'), name + u"月刊"_s, writer, price, d});
            db().exec(u"INSERT INTO BookShort (Code, Name, Writer, Publisher, BookPrice, RegQty, BookSum, RegDate) "
                      "VALUES (?, ?, ?, '人民文学出版社', %1, 2, ?, %2)"_s.arg(money, day),
                      {QString(code).replace(u'B', u'S'), name, writer, TMoney::fromDouble(price).toSqlValue(), price * 2, d});
            db().exec(u"INSERT INTO MagzOrder (Code, Name, Writer, BookPrice, RegQty, BookSum, RegDate) VALUES (?, ?, ?, %1, 1, ?, %2)"_s.arg(money, day),
                      {QString(code).replace(u'B', u'O'), name + u"月刊"_s, writer, TMoney::fromDouble(price).toSqlValue(), price, d});
            db().exec(u"INSERT INTO BookReject (Code, RCode, RejectDate, Finesum, Remarks) VALUES (?, 'R001', %1, %2, '损坏')"_s.arg(day, money),
                      {code, d, TMoney::fromDouble(price).toSqlValue()});
            db().exec(u"INSERT INTO MagzReject (Code, RCode, RejectDate, Finesum, Remarks) VALUES (?, 'R002', %1, %2, '丢失')"_s.arg(day, money),
                      {QString(code).replace(u'B', u'M'), d, TMoney::fromDouble(price).toSqlValue()});
        }
        for (const char* pub : {"人民文学出版社", "科学出版社", "中华书局"})
            db().exec(u"INSERT INTO BookPub (Code, Isbn) VALUES (?, '7-02')"_s, {QString::fromUtf8(pub)});
    }

    // The middle of a shown column's title cell, or of its cell in a data row.
    static QPoint cellAt(TVXDBGrid* g, int dataCol, int dataRow = -1)
    {
        return g->CellRect(dataCol + g->IndicatorOffset(), dataRow < 0 ? 0 : dataRow + g->TitleOffset()).center();
    }
    // The title menu by a right click on a title; one of its entries by a click.
    static QMenu* titleMenu(TVXDBGrid* g, int dataCol)
    {
        // The main window active again after a dialog, as the operator finds it.
        if (!MakeActive(g))
            return nullptr;
        QTest::mouseClick(g->viewport(), Qt::RightButton, {}, cellAt(g, dataCol));
        QMenu* menu = g->TitleMenu();
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // Typed text: ASCII by its keys, Chinese as the input method hands it over.
    static void type(QWidget* w, const QString& text)
    {
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80) {
                QTest::keyClicks(w, QString(ch));
            } else {
                QInputMethodEvent e;
                e.setCommitString(QString(ch));
                QApplication::sendEvent(w, &e);
            }
        }
    }
    static bool chooseEntry(QMenu* menu, const QString& entry)
    {
        for (QAction* a : menu->actions())
            if (a->text() == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return true;
            }
        return false;
    }
    // The list as the program opens it from the main window's menu, in a frame wide enough for
    // its columns.
    TMDIBaseData* openList(const char* entry)
    {
        main->RunOpener(QString::fromLatin1(entry));
        QMdiSubWindow* frame = main->MdiClient->activeSubWindow();
        if (!frame)
            return nullptr;
        frame->resize(900, 520);
        return qobject_cast<TMDIBaseData*>(frame->widget());
    }
    static void closeList(TMDIBaseData* list)
    {
        list->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The rows' Ids, in the list's order.
    static QStringList keys(TMDIBaseData* list)
    {
        QStringList out;
        TSqlDataSet* ds = list->ADOqData;
        const TField* key = ds->FindField(u"Id"_s);
        for (ds->First(); key && !ds->Eof(); ds->Next())
            out << key->AsString();
        ds->First();
        return out;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // 数据输出 from the title menu to `item`, into the file typed into the dialog first, `name`
    // and the format's extension: every format takes it, without a save dialog of its own.
    static void exportThrough(TVXDBGrid* g, int item, const QString& name)
    {
        static const QString extension[] = {u".rtf"_s, u".xlsx"_s, u".txt"_s, u".htm"_s, u".dbf"_s};
        TModalScript script;
        script.then<TFrmTranOut>([&](TFrmTranOut* d) {
            d->EdtFileName->setFocus();
            QTest::keyClicks(d->EdtFileName, name + extension[item]);
            QTest::mouseClick(d->RGPSelectGroup->button(item), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        });
        QMenu* menu = titleMenu(g, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(chooseEntry(menu, u"数据输出"_s));
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
    }
    // 导出Excel from the print button's menu, by the mouse, into `path`.
    void exportListExcel(TMDIBaseData* list, const QString& path)
    {
        seam.fileNames = {path};
        bool chosen = false;
        QTimer pick;
        pick.setInterval(5);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            QMenu* m = list->PopupMenu2;
            if (chosen || !m->isVisible())
                return;
            chosen = true;
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(list->NExcel).center());
        });
        pick.start();
        QTest::mouseClick(list->BtPrint, Qt::LeftButton);
        pick.stop();
        EXPECT_TRUE(chosen);
    }

    static constexpr const char* kLists[] = {"NBookSet",   "NReaderSet",  "NMagzSet",    "NBookPreSet", "N21",
                                             "NBookShort", "NMagzOrder",  "NBookReject", "NMagzReject", "NReaderSortSet"};
};

} // namespace

TEST_P(ListGridsTest, EveryListHasTheGridsMarksTitleMenuFindBoxAndDialogs)
{
    const struct {
        const char* entry;
        const char* title;
    } lists[] = {{"NBookSet", "图书编目"},  {"NReaderSet", "读者管理"},  {"NMagzSet", nullptr},       {"NBookPreSet", nullptr},
                 {"N21", "出版社设置"},    {"NBookShort", nullptr},     {"NMagzOrder", nullptr},     {"NBookReject", nullptr},
                 {"NMagzReject", nullptr}, {"NReaderSortSet", "读者类别"}};
    QTemporaryDir dir;
    for (const auto& l : lists) {
        const QString entry = QString::fromLatin1(l.entry);
        SCOPED_TRACE(l.entry);
        TMDIBaseData* list = openList(l.entry);
        ASSERT_NE(list, nullptr);
        QWidget* frame = list->parentWidget();
        if (l.title) {
            EXPECT_EQ(list->windowTitle(), QString::fromUtf8(l.title));
        }
        TVXDBGrid* g = list->DBGrid1Grid;
        ASSERT_GE(list->ADOqData->RecordCount(), 2);
        ASSERT_GE(g->DataColCount(), 2);

        // Marks: numpad + on the current row and again off, Ctrl+Enter, 清除所选 from the menu.
        ShowActive(*main);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellAt(g, 0, 1));
        EXPECT_EQ(list->ADOqData->RecNo(), 2);
        QTest::keyClick(g, Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_EQ(g->Bookmarks().Count(), 1);
        EXPECT_TRUE(g->Bookmarks().CurrentRowSelected());
        QTest::keyClick(g, Qt::Key_Down);
        QTest::keyClick(g, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(g->Bookmarks().Count(), 2);
        SaveLook(*frame, entry + u"-marks.png"_s);
        QMenu* menu = titleMenu(g, 0);
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            EXPECT_TRUE(a->isSeparator() || a->isEnabled()) << a->text().toStdString();
        SaveLook(*menu, entry + u"-menu.png"_s);
        ASSERT_TRUE(chooseEntry(menu, u"清除所选"_s));
        EXPECT_FALSE(g->Bookmarks().Any());

        // 数据定位: the find box under the first column's title finds the first row.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellAt(g, 0, 1));
        TField* first = g->DataColumn(0)->Field();
        ASSERT_NE(first, nullptr);
        const QString wanted = list->ADOqData->RowValue(0, first).toString();
        ASSERT_FALSE(wanted.isEmpty());
        menu = titleMenu(g, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(chooseEntry(menu, u"数据定位"_s));
        TFindEdit* find = g->FindEdit();
        ASSERT_TRUE(find && find->isVisible());
        EXPECT_GT(find->geometry().top(), g->viewport()->mapTo(find->parentWidget(), g->CellRect(g->IndicatorOffset(), 0).topLeft()).y());
        type(find, wanted.left(2));
        SaveLook(*frame, entry + u"-find.png"_s);
        QTest::keyClick(find, Qt::Key_Return);
        EXPECT_FALSE(find->isVisible());
        EXPECT_EQ(first->AsString(), wanted);

        // 数据输出: the export dialog writes the rows into a text file.
        const QString file = dir.filePath(entry + u".txt"_s);
        bool exported = false;
        {
            TModalScript script;
            script.then<TFrmTranOut>([&](TFrmTranOut* d) {
                SaveLook(*d, entry + u"-export.png"_s);
                QTest::mouseClick(d->RGPSelectGroup->button(TFrmTranOut::itTxt), Qt::LeftButton);
                d->EdtFileName->setText(file);
                QTest::mouseClick(d->BtnOK, Qt::LeftButton);
                exported = true;
            });
            menu = titleMenu(g, 0);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(chooseEntry(menu, u"数据输出"_s));
            EXPECT_TRUE(script.finished());
            EXPECT_FALSE(script.forcedClose());
        }
        EXPECT_TRUE(exported);
        QFile text(file);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_EQ(text.readAll().count("\r\n"), list->ADOqData->TotalCount());

        // 数据图表: a series per numeric column over the rows, or the list says it has none.
        seam.clear();
        int series = -1;
        {
            TModalScript script;
            script.then<TFrmdbGridChart>([&](TFrmdbGridChart* c) {
                QTest::mouseClick(c->lbx1X->viewport(), Qt::LeftButton, {}, c->lbx1X->visualItemRect(c->lbx1X->item(0)).center());
                if (c->lbx1Y->count() > 0) {
                    c->lbx1Y->setCurrentRow(0);
                    QTest::keyClick(c->lbx1Y, Qt::Key_Space);
                }
                QTest::mouseClick(c->BtnOK1, Qt::LeftButton);
                series = c->Notebook->currentIndex() == 1 ? int(c->Chart->series().size()) : 0;
                SaveLook(*c, entry + u"-chart.png"_s);
                QTest::mouseClick(c->BtnClose, Qt::LeftButton);
            });
            menu = titleMenu(g, 0);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(chooseEntry(menu, u"数据图表"_s));
            EXPECT_TRUE(script.finished());
            EXPECT_FALSE(script.forcedClose());
        }
        if (series == 0) {
            EXPECT_EQ(seam.texts(), QStringList{u"请设置Y坐标字段"_s});
        } else {
            EXPECT_EQ(series, 1);
        }

        // 输入及显示控制: the second column hidden by unchecking it.
        const QString hidden = g->DataColumn(1)->FieldName();
        {
            TModalScript script;
            script.then<TFrmDBGridDlg>([&](TFrmDBGridDlg* d) {
                d->LbxColumns->setFocus();
                d->LbxColumns->setCurrentRow(1);
                QTest::keyClick(d->LbxColumns, Qt::Key_Space);
                QTest::mouseClick(d->BtnOk, Qt::LeftButton);
            });
            menu = titleMenu(g, 0);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(chooseEntry(menu, u"输入及显示控制"_s));
            EXPECT_TRUE(script.finished());
        }
        bool stillShown = false;
        for (const TListColumn& c : list->DBGrid1->VisibleColumns())
            stillShown = stillShown || c.field.compare(hidden, Qt::CaseInsensitive) == 0;
        EXPECT_FALSE(stillShown) << hidden.toStdString();
        EXPECT_TRUE(seam.shown.isEmpty() || series == 0) << seam.lastText().toStdString();
        closeList(list);
    }
}


// Every route of 数据输出 (Word, Excel, text, HTML, dBase) writes each row of each list under its
// shown columns; 数据转入转出 opens the column settings; 导出Excel from the print menu writes the
// list through the list's own Excel export.
TEST_P(ListGridsTest, EveryListExportsEachWayFromItsGrid)
{
    QTemporaryDir dir;
    for (const char* entry : kLists) {
        SCOPED_TRACE(entry);
        TMDIBaseData* list = openList(entry);
        ASSERT_NE(list, nullptr);
        ShowActive(*main);
        TVXDBGrid* g = list->DBGrid1Grid;
        const int rows = list->ADOqData->TotalCount();
        ASSERT_GE(rows, 2);
        const int columns = int(list->DBGrid1->VisibleColumns().size());
        const QString name = dir.filePath(QString::fromLatin1(entry));
        seam.clear();
        for (int item : {TFrmTranOut::itWord, TFrmTranOut::itExcel, TFrmTranOut::itTxt, TFrmTranOut::itHtml, TFrmTranOut::itDbf}) {
            SCOPED_TRACE(item);
            ASSERT_NO_FATAL_FAILURE(exportThrough(g, item, name));
        }
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
        // The name typed was taken by every format: no save dialog asked for another.
        EXPECT_TRUE(seam.fileRequests.isEmpty()) << seam.fileRequests.size();
        // The web page is titled as the list is.
        const QString page = QStringDecoder("GB18030").decode(readAll(name + u".htm"_s));
        EXPECT_TRUE(page.contains(u"<title> "_s + list->windowTitle() + u" </title>"_s)) << list->windowTitle().toStdString();

        const TRtfRead word = ReadRtf(readAll(name + u".rtf"_s));
        EXPECT_EQ(word.rows.size(), rows + 1);
        EXPECT_EQ(word.rows.value(0).size(), columns);
        TWorkbookData book;
        QString error;
        ASSERT_TRUE(ReadWorkbook(name + u".xlsx"_s, &book, &error)) << error.toStdString();
        EXPECT_EQ(book.sheets.value(0).rows, rows + 1);
        EXPECT_EQ(book.sheets.value(0).columns, columns);
        EXPECT_EQ(readAll(name + u".txt"_s).count("\r\n"), rows);
        EXPECT_EQ(readAll(name + u".htm"_s).count("<tr>"), rows + 1);
        DBFHandle dbf = DBFOpen(QFile::encodeName(name + u".dbf"_s).constData(), "rb");
        ASSERT_NE(dbf, nullptr);
        EXPECT_EQ(DBFGetRecordCount(dbf), rows);
        DBFClose(dbf);

        // 数据转入转出: the column settings, closed without a change.
        {
            TModalScript script;
            script.then<TFrmDBGridDlg>([&](TFrmDBGridDlg* d) {
                EXPECT_EQ(d->LbxColumns->count(), g->DataColCount());
                QTest::mouseClick(d->BtnCancel, Qt::LeftButton);
            });
            QMenu* menu = titleMenu(g, 0);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(chooseEntry(menu, u"数据转入转出"_s));
            EXPECT_TRUE(script.finished());
            EXPECT_FALSE(script.forcedClose());
        }
        EXPECT_EQ(int(list->DBGrid1->VisibleColumns().size()), columns);

        // 导出Excel: the print button's menu, by the mouse.
        exportListExcel(list, name + u"-list.xlsx"_s);
        TWorkbookData listBook;
        ASSERT_TRUE(ReadWorkbook(name + u"-list.xlsx"_s, &listBook, &error)) << error.toStdString();
        EXPECT_EQ(listBook.sheets.value(0).rows, rows + 1);
        EXPECT_EQ(listBook.sheets.value(0).Text(1, 1), list->DBGrid1->VisibleColumns().front().caption);
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
        closeList(list);
    }
}

// The dBase table of every list names its fields as the schema spells them, on both engines
// alike: a list of a table by that table's columns; the write-off lists, over the write-off
// views, their columns of the tables by the tables' spelling and the views' own names (BName,
// RName, RSortcode) as the views write them.
TEST_P(ListGridsTest, EveryListsDbaseTableNamesItsFieldsAsTheSchemaSpellsThem)
{
    const QStringList rejectColumns{u"Id"_s,      u"Code"_s,    u"RCode"_s, u"RejectDate"_s,
                                    u"Finesum"_s, u"Remarks"_s, u"BName"_s};
    const QStringList tail{u"RName"_s, u"RSortcode"_s};
    const struct {
        const char* entry;
        const char* table;    // the table whose columns the list shows
        QStringList fields;   // else the fields, in order
    } lists[] = {
        {"NBookSet", "Bookinfo", {}},
        {"NReaderSet", "Readerinfo", {}},
        {"NMagzSet", "Magzinfo", {}},
        {"NBookPreSet", "BookinfoPre", {}},
        {"N21", "BookPub", {}},
        {"NBookShort", "BookShort", {}},
        {"NMagzOrder", "MagzOrder", {}},
        {"NBookReject", nullptr,
         rejectColumns
             + QStringList{u"YName"_s, u"CodeSet"_s, u"SortCode"_s, u"Publisher"_s, u"Writer"_s, u"BookIsbn"_s,
                           u"Translator"_s}
             + tail},
        {"NMagzReject", nullptr,
         rejectColumns
             + QStringList{u"Orderyear"_s, u"PeriodNo"_s, u"ZPeriodNo"_s, u"SortCode"_s, u"Publisher"_s, u"Writer"_s,
                           u"BookIsbn"_s}
             + tail},
        {"NReaderSortSet", "ReaderType", {}},
    };
    QTemporaryDir dir;
    for (const auto& l : lists) {
        SCOPED_TRACE(l.entry);
        TMDIBaseData* list = openList(l.entry);
        ASSERT_NE(list, nullptr);
        ShowActive(*main);
        const QString name = dir.filePath(QString::fromLatin1(l.entry));
        ASSERT_NO_FATAL_FAILURE(exportThrough(list->DBGrid1Grid, TFrmTranOut::itDbf, name));
        DBFHandle dbf = DBFOpen(QFile::encodeName(name + u".dbf"_s).constData(), "rb");
        ASSERT_NE(dbf, nullptr);
        QStringList names;
        for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
            char field[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(dbf, i, field, nullptr, nullptr);
            names << QString::fromLatin1(field);
        }
        DBFClose(dbf);
        if (l.table) {
            const TTableDef* table = TSchema::Table(QString::fromLatin1(l.table));
            ASSERT_NE(table, nullptr);
            ASSERT_FALSE(names.isEmpty());
            // dBase names take ten letters (OrderPeriod: OrderPerio).
            for (const QString& n : names) {
                const auto column =
                    std::find_if(table->columns.begin(), table->columns.end(), [&n](const TColumnDef& c) {
                        return c.name.left(10).compare(n, Qt::CaseInsensitive) == 0;
                    });
                ASSERT_NE(column, table->columns.end()) << n.toStdString();
                EXPECT_EQ(n, column->name.left(10));
            }
        } else {
            EXPECT_EQ(names, l.fields);
        }
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
        closeList(list);
    }
}

// Two clicks on the title 读者姓名 of the reader list sort it by name, descending, and draw ▼
// after that title; every title that leaves the grid is the column's own: the headers of the
// Word, Excel and HTML exports and of 导出Excel, the column settings and the chart's lists.
TEST_P(ListGridsTest, TheSortMarkIsDrawnAfterItsTitleAndLeavesTheGridWithNoTitle)
{
    QTemporaryDir dir;
    TMDIBaseData* list = openList("NReaderSet");
    ASSERT_NE(list, nullptr);
    ShowActive(*main);
    TVXDBGrid* g = list->DBGrid1Grid;
    QStringList own;
    for (const TListColumn& c : list->DBGrid1->VisibleColumns())
        own << c.caption;
    const int nameColumn = int(own.indexOf(u"读者姓名"_s));
    ASSERT_GE(nameColumn, 0);
    ASSERT_EQ(g->DataColumn(nameColumn)->FieldName().toLower(), u"name"_s);
    const auto marked = [](const QStringList& titles) {
        QStringList out;
        for (const QString& t : titles)
            if (t.contains(u'▲') || t.contains(u'▼'))
                out << t;
        return out;
    };

    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellAt(g, nameColumn));
    QStringList shown;
    for (const auto& leaf : g->TitleTree().Children())
        shown << leaf->Text;
    QStringList expected = own;
    expected[nameColumn] += u'▼';
    EXPECT_EQ(shown, expected);
    SaveLook(*list->parentWidget(), u"NReaderSet-sortmark.png"_s);
    QStringList names;
    for (int r = 0; r < list->ADOqData->RowCount(); ++r)
        names << list->ADOqData->RowValue(r, list->ADOqData->FieldByName(u"Name"_s)).toString();
    EXPECT_EQ(names, (QStringList{u"张三"_s, u"王五"_s, u"李四"_s}));
    EXPECT_EQ(list->DBGrid1->ColumnTitle(nameColumn), u"读者姓名"_s);

    // 数据输出 to Word, Excel and HTML.
    const QString name = dir.filePath(u"readers"_s);
    seam.clear();
    for (int item : {TFrmTranOut::itWord, TFrmTranOut::itExcel, TFrmTranOut::itHtml}) {
        SCOPED_TRACE(item);
        ASSERT_NO_FATAL_FAILURE(exportThrough(g, item, name));
    }
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    EXPECT_EQ(ReadRtf(readAll(name + u".rtf"_s)).rows.value(0), own);
    const auto sheetTitles = [](const QString& path) {
        TWorkbookData book;
        QString error;
        QStringList out;
        if (!ReadWorkbook(path, &book, &error))
            return QStringList{error};
        for (int c = 1; c <= book.sheets.value(0).columns; ++c)
            out << book.sheets.value(0).Text(1, c);
        return out;
    };
    EXPECT_EQ(sheetTitles(name + u".xlsx"_s), own);
    QStringList htmlTitles;
    const QString html = QStringDecoder("GB18030").decode(readAll(name + u".htm"_s));
    static const QRegularExpression th(u"<th[^>]*>([^<]*)</th>"_s);
    for (auto it = th.globalMatch(html); it.hasNext();)
        htmlTitles << it.next().captured(1).trimmed();
    EXPECT_EQ(htmlTitles, own);

    // 导出Excel from the print menu.
    exportListExcel(list, name + u"-list.xlsx"_s);
    EXPECT_EQ(sheetTitles(name + u"-list.xlsx"_s), own);

    // The column settings (数据转入转出) and the chart's lists (数据图表).
    {
        TModalScript script;
        script.then<TFrmDBGridDlg>([&](TFrmDBGridDlg* d) {
            QStringList listed;
            for (int i = 0; i < d->LbxColumns->count(); ++i)
                listed << d->LbxColumns->item(i)->text();
            EXPECT_TRUE(listed.contains(u"读者姓名"_s)) << listed.join(u',').toStdString();
            EXPECT_EQ(marked(listed), QStringList());
            QTest::mouseClick(d->BtnCancel, Qt::LeftButton);
        });
        QMenu* menu = titleMenu(g, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(chooseEntry(menu, u"数据转入转出"_s));
        EXPECT_TRUE(script.finished());
    }
    {
        TModalScript script;
        script.then<TFrmdbGridChart>([&](TFrmdbGridChart* c) {
            QStringList listed;
            for (int i = 0; i < c->lbx1X->count(); ++i)
                listed << c->lbx1X->item(i)->text();
            EXPECT_TRUE(listed.contains(u"读者姓名"_s)) << listed.join(u',').toStdString();
            EXPECT_EQ(marked(listed), QStringList());
            QTest::mouseClick(c->BtnClose, Qt::LeftButton);
        });
        QMenu* menu = titleMenu(g, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(chooseEntry(menu, u"数据图表"_s));
        EXPECT_TRUE(script.finished());
    }
    // The mark stays drawn after the tools.
    EXPECT_EQ(g->TitleTree().Children()[size_t(nameColumn)]->Text, u"读者姓名▼"_s);
    EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    closeList(list);
}

// On each list: Ctrl+F opens the find box under the current column's title, 全部选定 marks every
// row and 删除 asks about all of them (or names the first row the list refuses and why, deleting
// none), and the two rows marked by numpad + are the two 删除 deletes.
TEST_P(ListGridsTest, EveryListFindsByCtrlFAndDeletesExactlyItsMarkedRows)
{
    // The lists whose first row may not go: a publisher with books, a reader type with readers.
    const QMap<QString, QString> refusals{{u"N21"_s, u"人民文学出版社：该出版社还有图书数据,不能删除!"_s},
                                          {u"NReaderSortSet"_s, u"教师：该类型还有读者数据,不能删除!"_s}};
    // The readers' loan history goes with them.
    const auto question = [](const char* entry, int rows) {
        return u"是否删除所选的 %1 条记录%2？"_s.arg(rows).arg(
            QString::fromLatin1(entry) == u"NReaderSet"_s ? u",连同读者借书数据一起删除"_s : QString());
    };
    for (const char* entry : kLists) {
        SCOPED_TRACE(entry);
        TMDIBaseData* list = openList(entry);
        ASSERT_NE(list, nullptr);
        ShowActive(*main);
        TVXDBGrid* g = list->DBGrid1Grid;
        TSqlDataSet* ds = list->ADOqData;
        const QStringList before = keys(list);
        ASSERT_EQ(before.size(), 3);

        // Ctrl+F in a column after the first (text where there is one): the box under its title
        // finds the last row.
        int column = -1;
        for (const bool textOnly : {true, false})
            for (int i = 1; i < g->DataColCount() && column < 0; ++i) {
                const TField* f = g->DataColumn(i)->Field();
                const bool text = f && f->DataType() == ftString;
                const bool found = f && f->DataType() != ftDate && f->DataType() != ftDateTime && f->DataType() != ftTime;
                if ((text || (!textOnly && found)) && !ds->RowValue(2, f).toString().isEmpty())
                    column = i;
            }
        ASSERT_GE(column, 1);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellAt(g, column, 0));
        TField* field = g->DataColumn(column)->Field();
        const QString wanted = ds->RowValue(2, field).toString();
        QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
        TFindEdit* find = g->FindEdit();
        ASSERT_TRUE(find && find->isVisible());
        const QRect title = g->CellRect(g->Col(), 0);
        EXPECT_EQ(find->geometry().top(), g->viewport()->mapTo(find->parentWidget(), title.bottomLeft()).y() + 1);
        type(find, wanted);
        QTest::keyClick(find, Qt::Key_Return);
        EXPECT_FALSE(find->isVisible());
        EXPECT_EQ(field->AsString(), wanted);

        // 全部选定, then 删除 cancelled: every row asked about, none deleted.
        QMenu* menu = titleMenu(g, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(chooseEntry(menu, u"全部选定"_s));
        EXPECT_EQ(g->Bookmarks().Count(), 3);
        seam.clear();
        seam.answers = {mbCancel};
        QTest::mouseClick(list->BtDelete, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{refusals.value(QString::fromLatin1(entry), question(entry, 3))});
        EXPECT_EQ(keys(list), before);
        menu = titleMenu(g, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(chooseEntry(menu, u"清除所选"_s));
        EXPECT_FALSE(g->Bookmarks().Any());

        // The last two rows marked by numpad +, the cursor left on the first one.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellAt(g, 0, 1));
        QTest::keyClick(g, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(g, Qt::Key_Down);
        QTest::keyClick(g, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(g->Bookmarks().Count(), 2);
        seam.clear();
        seam.answers = {mbOk};
        QTest::mouseClick(list->BtDelete, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{question(entry, 2)});
        EXPECT_EQ(keys(list), QStringList{before[0]});
        EXPECT_FALSE(g->Bookmarks().Any());
        closeList(list);
    }
}

ZERDO_INSTANTIATE_ENGINES(ListGridsTest);
