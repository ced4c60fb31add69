// The ten maintenance lists as the program opens them, each with the data-aware grid's own tools
// driven by the mouse and the keys: the row marks (numpad +, Ctrl+Enter, the title menu's
// 清除所选), the title menu on a right click with 数据定位 (the find box), and the export, chart
// and column dialogs opened from it.

#include "MainWindowFixture.h"
#include "uGridTools.h"
#include "uMDIBaseData.h"
#include "uSqlDataSet.h"
#include "uVXDBGDlg.h"
#include "uVXDBGrid.h"
#include "uVXEdits.h"
#include "uVXTranOut.h"
#include "uVXdbgridChart.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtCharts/QChart>

using namespace Qt::StringLiterals;

namespace {

class ListGridsTest : public MainWindowTest {
protected:
    void seed() override
    {
        InstallGridTools();
        const QString day = db().dialect().dateParam();
        const QString money = db().dialect().moneyParam();
        const QDate d(2026, 6, 1);
        for (auto [code, qty] : {std::pair{"学生", 5}, {"教师", 10}, {"职工", 3}})
            db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, CeQty1, LimitDay1) VALUES (?, ?, 30, 2, 14)"_s,
                      {QString::fromUtf8(code), qty});
        for (auto [code, name, type, dept, deposit] : {std::tuple{"R001", "张三", "学生", "一班", 50.0},
                                                        {"R002", "李四", "学生", "二班", 30.0},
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
        g->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(g->window());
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
    const QString pngs = u"/tmp/listgrid_png"_s;
    QDir().mkpath(pngs);
    for (const auto& l : lists) {
        const QString entry = QString::fromLatin1(l.entry);
        SCOPED_TRACE(l.entry);
        main->RunOpener(entry);
        QMdiSubWindow* frame = main->MdiClient->activeSubWindow();
        ASSERT_NE(frame, nullptr);
        auto* list = qobject_cast<TMDIBaseData*>(frame->widget());
        ASSERT_NE(list, nullptr);
        if (l.title) {
            EXPECT_EQ(list->windowTitle(), QString::fromUtf8(l.title));
        }
        frame->resize(900, 520);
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
        frame->grab().save(pngs + u'/' + entry + u"-marks.png"_s);
        QMenu* menu = titleMenu(g, 0);
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            EXPECT_TRUE(a->isSeparator() || a->isEnabled()) << a->text().toStdString();
        menu->grab().save(pngs + u'/' + entry + u"-menu.png"_s);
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
        frame->grab().save(pngs + u'/' + entry + u"-find.png"_s);
        QTest::keyClick(find, Qt::Key_Return);
        EXPECT_FALSE(find->isVisible());
        EXPECT_EQ(first->AsString(), wanted);

        // 数据输出: the export dialog writes the rows into a text file.
        const QString file = dir.filePath(entry + u".txt"_s);
        bool exported = false;
        {
            TModalScript script;
            script.then<TFrmTranOut>([&](TFrmTranOut* d) {
                d->grab().save(pngs + u'/' + entry + u"-export.png"_s);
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
                c->grab().save(pngs + u'/' + entry + u"-chart.png"_s);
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
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

ZERDO_INSTANTIATE_ENGINES(ListGridsTest);
