// Every editor's boxes against the widths the schema declares, on both engines: each box whose
// text is saved into a text column takes as many characters as the column and no more. A longer
// text typed into the box is refused before the save, naming the box and the limit, with nothing
// written and the text kept in the box, before any question the save asks; the same text one
// character shorter is saved whole, and so is it with a blank before and after it, without them. The
// editors list their boxes themselves (ColumnBoxes): the table below names every box bound to a
// text column with a width and the caption the operator reads beside it, so that a box added to an
// editor, or bound to another column, must be named here too, and a box typed into that no list
// names fails.

#include "AppDbTest.h"
#include "LookShots.h"
#include "uBookDataEdit.h"
#include "uBookDataPreEdit.h"
#include "uBookPubDataEdit.h"
#include "uBookRejectDataEdit.h"
#include "uMagzDataEdit.h"
#include "uMagzRejectDataEdit.h"
#include "uOrderDataEdit.h"
#include "uParameter.h"
#include "uReaderDataEdit.h"
#include "uReaderTypeDataEdit.h"
#include "uSeedData.h"
#include "uSortSetEdit.h"
#include "useradd.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
class EditorWidthTest : public AppDbTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AppSession().operatorCode = TSeedData::AdminCode();   // holds every right
        db().exec(u"INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('zzW', 'ZW', '测试类', '00')"_s);
        db().exec(u"INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime) VALUES ('宽度', 5, 30, 1)"_s);
    }

    int count(const QString& table) { return db().scalar(u"SELECT COUNT(*) FROM %1"_s.arg(table)).toInt(); }
};

// A box of an editor bound to a text column with a width, and the caption its refusal names.
struct TBoxCase {
    const char* column;
    QString caption;
    // Before typing: what shows the box (a current issue's running number).
    std::function<void(TFrmBaseD&)> prepare = {};
};

struct TEditorCase {
    const char* what;
    std::function<std::unique_ptr<TFrmBaseD>()> make;
    // Fills the editor's required boxes for the n-th save (codes and names of their own).
    std::function<void(TFrmBaseD&, int n)> fill;
    std::function<void(TFrmBaseD&)> save;
    QString table;
    QList<TBoxCase> boxes;
    // Boxes typed into whose text no column takes as typed (the passwords, kept as hashes).
    QStringList unbound = {};
    QStringList asked = {};   // the questions a save asks once its boxes are taken
    bool writes = true;       // the dialog itself writes the row (the class dialog hands it back)
};

template <class TEditor>
std::function<std::unique_ptr<TFrmBaseD>()> adding()
{
    return [] {
        auto dlg = std::make_unique<TEditor>();
        dlg->AddMode = 1;
        return dlg;
    };
}

template <class TDialog>
std::function<std::unique_ptr<TFrmBaseD>()> plain()
{
    return [] { return std::make_unique<TDialog>(); };
}

void saveEditor(TFrmBaseD& dlg)
{
    dynamic_cast<TFrmBaseDataEdit&>(dlg).BtSaveExit->click();
}

void fillCatalogue(TFrmBaseD& dlg, int n)
{
    auto& e = dynamic_cast<TFrmCatalogueDataEdit&>(dlg);
    if (e.EditCode->isEnabled())
        e.EditCode->setText(u"W%1"_s.arg(n));
    e.EditName->setText(u"宽度书%1"_s.arg(n));
    e.EditSort->setText(u"ZW"_s);
}

void fillOrder(TFrmBaseD& dlg, int n)
{
    auto& e = dynamic_cast<TFrmOrderDataEdit&>(dlg);
    e.EditCode->setText(u"D%1"_s.arg(n));
    e.EditName->setText(u"宽度书%1"_s.arg(n));
}

void fillReject(TFrmBaseD& dlg, int n)
{
    dynamic_cast<TFrmRejectDataEdit&>(dlg).EditBCode->setText(u"W%1"_s.arg(n));
}

// The widgets of `dlg` an operator types into: line edits (not of a date or number box), editable
// lists and memos, enabled and writable.
QList<QWidget*> typedInto(QWidget& dlg)
{
    QList<QWidget*> out;
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        if (!w->isEnabled())
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            QWidget* parent = e->parentWidget();
            if (!e->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(parent) && !qobject_cast<QComboBox*>(parent))
                out << e;
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable())
                out << c;
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            if (!p->isReadOnly())
                out << p;
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            if (!t->isReadOnly())
                out << t;
        }
    }
    return out;
}

// Where the keys of `box` go: the line edit of an editable list.
QWidget* keyTarget(QWidget* box)
{
    if (auto* c = qobject_cast<QComboBox*>(box))
        return c->lineEdit();
    return box;
}

// Replaces the text of `box` with `text` as the operator does: select all, then type.
void typeInto(QWidget* box, const QString& text)
{
    QWidget* target = keyTarget(box);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(target, text);
}

// The box of `dlg` whose text is saved into `column`; null for none.
QWidget* boxOf(const TFrmBaseD& dlg, const QString& column)
{
    for (const TFrmBaseD::TColumnBox& bound : dlg.ColumnBoxes())
        if (bound.column == column)
            return bound.box;
    return nullptr;
}

bool holdsFocus(QWidget* box)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == box || box->isAncestorOf(focus));
}

const QList<TBoxCase> kLookupBoxes{{"BookPosi", u"架位"_s},    {"language", u"语言"_s},  {"Print", u"印刷"_s},
                                   {"Size", u"尺寸"_s},        {"Grade", u"等级"_s},     {"Attach", u"附件"_s},
                                   {"IsLimit", u"限制外借"_s}, {"Supplier", u"供应商"_s}};

QList<TBoxCase> bookBoxes(bool codes)
{
    QList<TBoxCase> boxes{{"CodeSet", u"卷册号"_s},  {"BookIsbn", u"ISBN号"_s},  {"SortCode", u"分类号"_s},
                          {"SortNum", u"书次号"_s},  {"Scode", u"索书号"_s},     {"Name", u"中文名称"_s},
                          {"YName", u"原文名称"_s},  {"Publisher", u"出版社"_s}, {"Writer", u"作者"_s},
                          {"Translator", u"译者"_s}, {"PubDate", u"出版日期"_s}, {"BookPage", u"书籍页码"_s},
                          {"PubNum", u"版次"_s}};
    if (codes)
        boxes.prepend({"Code", u"书籍编号"_s});
    return boxes + kLookupBoxes;
}

QList<TBoxCase> magzBoxes()
{
    const auto current = [](TFrmBaseD& dlg) { dynamic_cast<TFrmMagzDataEdit&>(dlg).Rbx->click(); };
    return QList<TBoxCase>{{"Code", u"期刊编号"_s},
                           {"BookIsbn", u"ISSN号"_s},
                           {"SortCode", u"分类号"_s},
                           {"SortNum", u"书次号"_s},
                           {"Scode", u"索刊号"_s},
                           {"Name", u"名称"_s},
                           {"Writer", u"编辑部"_s},
                           {"PubNo", u"统一刊号"_s},
                           {"Pubfreq", u"出版周期"_s},
                           {"Orderyear", u"订购年度"_s},
                           {"PeriodNo", u"期号"_s},
                           {"PostNo", u"邮发代号"_s},
                           {"ZPeriodNo", u"总期号"_s, current},
                           {"PeriodSt", u"缺期"_s},
                           {"BookPage", u"期刊页码"_s}}
           + kLookupBoxes;
}

const QList<TBoxCase> kContactBoxes{{"Tel", u"联系电话"_s},
                                    {"LinkMan", u"联系人"_s},
                                    {"Addr", u"通信地址"_s},
                                    {"Bank", u"开户行"_s},
                                    {"BankNo", u"银行帐号"_s}};

QList<TEditorCase> editors()
{
    const auto saveUser = [](TFrmBaseD& d) { dynamic_cast<TFrmUseradd&>(d).BtOk->click(); };
    return {
        {"book", adding<TFrmBookDataEdit>(), fillCatalogue, saveEditor, u"Bookinfo"_s, bookBoxes(true)},
        {"pre-catalogue", adding<TFrmBookPreDataEdit>(), fillCatalogue, saveEditor, u"BookinfoPre"_s, bookBoxes(false)},
        {"periodical", adding<TFrmMagzDataEdit>(), fillCatalogue, saveEditor, u"Magzinfo"_s, magzBoxes()},
        {"book order", adding<TFrmBookShortDataEdit>(), fillOrder, saveEditor, u"BookShort"_s,
         QList<TBoxCase>{{"Code", u"登记编号"_s},
                         {"Name", u"中文名称"_s},
                         {"YName", u"原文名称"_s},
                         {"BookIsbn", u"ISBN号"_s},
                         {"Sortcode", u"分类号"_s},
                         {"Publisher", u"出版社"_s},
                         {"Writer", u"作者"_s},
                         {"Translator", u"译者"_s},
                         {"language", u"语系"_s}}
             + kContactBoxes},
        {"subscription", adding<TFrmMagzOrderDataEdit>(), fillOrder, saveEditor, u"MagzOrder"_s,
         QList<TBoxCase>{{"Code", u"登记编号"_s},
                         {"Name", u"期刊名称"_s},
                         {"BookIsbn", u"ISSN号"_s},
                         {"Sortcode", u"分类号"_s},
                         {"Writer", u"编辑部"_s},
                         {"PubNo", u"统一刊号"_s},
                         {"PostNo", u"邮发代号"_s},
                         {"Pubfreq", u"出版周期"_s},
                         {"OrderPeriod", u"起止订期"_s},
                         {"StartYear", u"创刊年"_s},
                         {"language", u"语系"_s}}
             + kContactBoxes},
        {"book write-off",
         adding<TFrmBookRejectDataEdit>(),
         fillReject,
         saveEditor,
         u"BookReject"_s,
         {{"RCode", u"读者编号"_s}, {"Code", u"图书编号"_s}, {"Remarks", u"备注"_s}}},
        {"periodical write-off",
         adding<TFrmMagzRejectDataEdit>(),
         fillReject,
         saveEditor,
         u"MagzReject"_s,
         {{"RCode", u"读者编号"_s}, {"Code", u"期刊编号"_s}, {"Remarks", u"备注"_s}}},
        {"publisher",
         adding<TFrmBookPubDataEdit>(),
         [](TFrmBaseD& d, int n) { dynamic_cast<TFrmBookPubDataEdit&>(d).EditCode->setText(u"宽度社%1"_s.arg(n)); },
         saveEditor,
         u"BookPub"_s,
         {{"Code", u"出版社"_s}, {"Isbn", u"Isbn"_s}}},
        {"reader type",
         adding<TFrmReaderTypeDataEdit>(),
         [](TFrmBaseD& d, int n) { dynamic_cast<TFrmReaderTypeDataEdit&>(d).EditCode->setText(u"类%1"_s.arg(n)); },
         saveEditor,
         u"ReaderType"_s,
         {{"Code", u"类别名称"_s}}},
        {"reader",
         adding<TFrmReaderDataEdit>(),
         [](TFrmBaseD& d, int n) {
             auto& e = dynamic_cast<TFrmReaderDataEdit&>(d);
             e.EditCode->setText(u"R%1"_s.arg(n));
             e.EditName->setText(u"读者%1"_s.arg(n));
             e.EditSort->setText(u"宽度"_s);
         },
         saveEditor,
         u"Readerinfo"_s,
         {{"Code", u"读者编号"_s},
          {"Name", u"读者姓名"_s},
          {"Sax", u"性别"_s},
          {"SortCode", u"读者类别"_s},
          {"Department", u"部门"_s},
          {"CardId", u"身份证号"_s},
          {"BornDate", u"出生年月"_s},
          {"TelDay", u"电话(日)"_s},
          {"TelNight", u"电话(夜)"_s},
          {"HandTel", u"手机"_s},
          {"E_mail", u"E_mail"_s},
          {"Addr", u"地址"_s},
          {"Remarks", u"备注"_s}}},
        {"operator",
         plain<TFrmUseradd>(),
         [](TFrmBaseD& d, int n) {
             auto& e = dynamic_cast<TFrmUseradd&>(d);
             e.EditCode->setText(u"op%1"_s.arg(n));
             e.Editname->setText(u"操作员%1"_s.arg(n));
         },
         saveUser,
         u"SystemUser"_s,
         {{"UseCode", u"用户代码"_s}, {"UseName", u"用户名称"_s}, {"Duty", u"职务"_s}},
         {u"Editpassword"_s, u"EditPassword1"_s},
         {u"是否确定完成!"_s}},
        {"class",
         plain<TFrmSortSetEdit>(),
         [](TFrmBaseD&, int) {},
         [](TFrmBaseD& d) { dynamic_cast<TFrmSortSetEdit&>(d).BtOk->click(); },
         u"Type"_s,
         {{"SortCode", u"类目分类号"_s}, {"SortName", u"类目名称"_s}},
         {},
         {},
         false},
        {"settings",
         plain<TFrmParameter>(),
         [](TFrmBaseD&, int) {},
         [](TFrmBaseD& d) { dynamic_cast<TFrmParameter&>(d).BtSave->click(); },
         u"AcctInfo"_s,
         {{"CorpName", u"名称"_s}, {"Tel", u"电话"_s}, {"Fax", u"传真"_s}, {"Addr", u"地址"_s}, {"Remarks", u"备注"_s}},
         {u"EdtPath"_s}},
    };
}
}   // namespace

TEST_P(EditorWidthTest, EveryBoxOfEveryEditorKeepsWithinItsColumn)
{
    int n = 0;
    for (const TEditorCase& c : editors()) {
        SCOPED_TRACE(c.what);
        // The editor's own list of its boxes against the schema and the table above.
        {
            std::unique_ptr<TFrmBaseD> dlg = c.make();
            ShowActive(*dlg);
            QSet<QWidget*> listed;
            QStringList widthColumns;
            for (const TFrmBaseD::TColumnBox& b : dlg->ColumnBoxes()) {
                listed << b.box;
                EXPECT_EQ(b.table, c.table) << b.column.toStdString();
                const TTableDef* table = TSchema::Table(b.table);
                ASSERT_NE(table, nullptr);
                const TColumnDef* column = table->column(b.column);
                ASSERT_NE(column, nullptr) << b.column.toStdString() << " is no column of " << b.table.toStdString();
                if (column->width > 0)
                    widthColumns << column->name;
            }
            QStringList named;
            for (const TBoxCase& b : c.boxes)
                named << TSchema::Table(c.table)->column(QString::fromLatin1(b.column))->name;
            widthColumns.sort();
            named.sort();
            EXPECT_EQ(widthColumns, named);
            for (QWidget* w : typedInto(*dlg))
                EXPECT_TRUE(listed.contains(w) || c.unbound.contains(w->objectName()))
                    << w->objectName().toStdString() << " is typed into but bound to no column";
        }
        for (const TBoxCase& b : c.boxes) {
            const QString column = QString::fromLatin1(b.column);
            SCOPED_TRACE(b.column);
            // The editor shown afresh for a save of its own, its required boxes filled.
            const auto open = [&] {
                seam.clear();
                std::unique_ptr<TFrmBaseD> dlg = c.make();
                ShowActive(*dlg);
                c.fill(*dlg, ++n);
                if (b.prepare)
                    b.prepare(*dlg);
                return dlg;
            };
            std::unique_ptr<TFrmBaseD> dlg = open();
            QWidget* box = boxOf(*dlg, column);
            ASSERT_NE(box, nullptr);
            const int width = TSchema::Table(c.table)->column(column)->width;
            auto* list = qobject_cast<QComboBox*>(box);
            if (list && !list->isEditable()) {
                // A list of fixed words: each fits.
                for (int i = 0; i < list->count(); ++i)
                    EXPECT_LE(list->itemText(i).size(), width) << list->itemText(i).toStdString();
                continue;
            }
            ASSERT_TRUE(box->isVisible());
            const int rows = count(c.table);
            const QString typed(width + 1, u'x');
            typeInto(box, typed);
            c.save(*dlg);
            // Refused before any question is asked.
            EXPECT_EQ(seam.texts(), QStringList{u"输入的%1超过%2个字符！"_s.arg(b.caption).arg(width)});
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_TRUE(holdsFocus(box));
            EXPECT_EQ(BoxText(box), typed);
            EXPECT_EQ(count(c.table), rows);
            // One character less is the column's width: no refusal of the box; where the editor
            // saves, the text is there whole.
            seam.clear();
            QTest::keyClick(keyTarget(box), Qt::Key_End);
            QTest::keyClick(keyTarget(box), Qt::Key_Backspace);
            c.save(*dlg);
            for (const QString& text : seam.texts())
                EXPECT_FALSE(text.contains(u"超过"_s)) << text.toStdString();
            if (!c.writes || dlg->isVisible())
                continue;   // the dialog hands the row back, or the value alone makes no row
            EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM %1 WHERE %2 = ?"_s.arg(c.table, column), {typed.chopped(1)}).toInt(),
                      1);
            // As many characters as the column takes with a blank before and after them: the
            // width is that of the text without the blanks, and so is what is saved.
            std::unique_ptr<TFrmBaseD> again = open();
            const QString value(width, u'y');
            typeInto(boxOf(*again, column), u" "_s + value + u" "_s);
            c.save(*again);
            EXPECT_EQ(seam.texts(), c.asked);
            EXPECT_FALSE(again->isVisible());
            EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM %1 WHERE %2 = ?"_s.arg(c.table, column), {value}).toInt(), 1);
        }
    }
}

// What a librarian met: a 33-character author in the book editor and a 28-character name in the
// reader editor, typed in Chinese through the input method, ended in a bare "存盘失败！". They are
// refused before the save, naming the box and its limit, and the dialog keeps them.
TEST_P(EditorWidthTest, ALongAuthorOrReaderNameIsRefusedNamingTheBoxNotAFailedSave)
{
    const auto commit = [](QWidget* box, const QString& text) {
        box->setFocus();
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(box, &event);
    };
    const QString author = QString(11, u'欧') + QString(11, u'阳') + QString(11, u'修');
    {
        TFrmBookDataEdit dlg;
        dlg.AddMode = 1;
        ShowActive(dlg);
        fillCatalogue(dlg, 1);
        commit(dlg.DBEdit1, author);
        ASSERT_EQ(dlg.DBEdit1->text(), author);
        dlg.BtSaveExit->click();
        EXPECT_EQ(seam.texts(), QStringList{u"输入的作者超过30个字符！"_s});
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), dlg.DBEdit1);
        EXPECT_EQ(dlg.DBEdit1->text(), author);
        EXPECT_EQ(count(u"Bookinfo"_s), 0);
        SaveLook(dlg, u"editorwidths_book.png"_s);
    }
    seam.clear();
    const QString name = QString(14, u'张') + QString(14, u'三');
    TFrmReaderDataEdit dlg;
    dlg.AddMode = 1;
    ShowActive(dlg);
    dlg.EditCode->setText(u"R1"_s);
    dlg.EditSort->setText(u"宽度"_s);
    commit(dlg.EditName, name);
    dlg.BtSaveExit->click();
    EXPECT_EQ(seam.texts(), QStringList{u"输入的读者姓名超过20个字符！"_s});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg.EditName);
    EXPECT_EQ(count(u"Readerinfo"_s), 0);
    SaveLook(dlg, u"editorwidths_reader.png"_s);
    // Shortened to the column's width, the reader is saved.
    seam.clear();
    dlg.EditName->setText(name.left(20));
    dlg.BtSaveExit->click();
    EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(db().scalar(u"SELECT Name FROM Readerinfo WHERE Code = 'R1'"_s).toString(), name.left(20));
}

ZERDO_INSTANTIATE_ENGINES(EditorWidthTest);
