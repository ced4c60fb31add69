/*
 * Edits one order line, book or periodical, through controls built from the kind's box table and
 * matched to the table's fields by column name. The constructor creates each control, keeps it in
 * m_controls with its column in m_columns, and points the edit query at the kind's table with Id
 * as key. When the data source reports a whole new row, rowChanged copies every field into its
 * control; when it asks for its data, writeControls copies them back. m_columns' order therefore
 * drives loading, writing and ColumnBoxes alike. Leaving the number box tests for a duplicate,
 * leaving price or quantity recomputes the amount, and BeforeSave tests the number again.
 */
#include "uOrderDataEdit.h"

#include "uAppSession.h"
#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uFindPublish.h"
#include "uMessages.h"
#include "uMoney.h"
#include "uOrderRules.h"
#include "uPublic.h"
#include "uSortSet.h"
#include "uVXForms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
struct TOrderBox {
    const char* column;
    const char* caption;
};
// The boxes of each kind in tab order, two a row; the remarks memo follows them.
const TOrderBox kBookBoxes[] = {
    {"Code", "登记编号:"},   {"Name", "中文名称:"},     {"YName", "原文名称:"},   {"BookIsbn", "ISBN号:"},
    {"Sortcode", "分类号:"}, {"Publisher", "出版社:"},  {"Writer", "作  者:"},    {"Translator", "译  者:"},
    {"language", "语  系:"}, {"RegDate", "订购日期:"},  {"BookPrice", "书籍价格:"}, {"RegQty", "订购数量:"},
    {"BeBuy", "已到数量:"},  {"BookSum", "订购金额:"},  {"Tel", "联系电话:"},   {"LinkMan", "联系人:"},
    {"Addr", "通信地址:"},   {"Bank", "开户行:"},       {"BankNo", "银行帐号:"},
};
const TOrderBox kMagzBoxes[] = {
    {"Code", "登记编号:"},     {"Name", "期刊名称:"},    {"BookIsbn", "ISSN号:"},   {"Sortcode", "分类号:"},
    {"Writer", "编辑部:"},     {"PubNo", "统一刊号:"},   {"PostNo", "邮发代号:"},   {"Pubfreq", "出版周期:"},
    {"OrderPeriod", "起止订期:"}, {"StartYear", "创刊年:"}, {"language", "语  系:"},  {"RegDate", "预订日期:"},
    {"BookPrice", "期刊价格:"}, {"RegQty", "订购数量:"},  {"BeBuy", "已到数量:"},  {"BookSum", "订购金额:"},
    {"Tel", "联系电话:"},      {"LinkMan", "联系人:"},   {"Addr", "通信地址:"},    {"Bank", "开户行:"},
    {"BankNo", "银行帐号:"},
};
// Price and amount are shown with two decimals and written through TMoney; every other column goes
// as text.
bool isMoney(const QString& column)
{
    return column == u"BookPrice" || column == u"BookSum";
}
} // namespace

TFrmOrderDataEdit::TFrmOrderDataEdit(const TOrderDesc& desc, QWidget* parent) : TFrmBaseDataEdit(parent), m_desc(desc)
{
    const bool magz = desc.periodical;
    setObjectName(magz ? QStringLiteral("FrmMagzOrderDataEdit") : QStringLiteral("FrmBookShortDataEdit"));
    setWindowTitle(magz ? QStringLiteral("征订信息") : QStringLiteral("图书征订"));
    HelpTopic = THelpTopic::Orders;
    const QString pickHint = QStringLiteral("点击按钮或按+/F5键选择设定数据");
    auto* grid = new QGridLayout(Panel1);
    grid->setHorizontalSpacing(6);
    QList<QWidget*> order;
    int i = 0;
    // 19 book boxes, 21 periodical ones: only books have YName, Publisher and Translator, only
    // periodicals PubNo, PostNo, Pubfreq, OrderPeriod and StartYear.
    const auto boxes = magz ? QList<TOrderBox>(std::begin(kMagzBoxes), std::end(kMagzBoxes))
                            : QList<TOrderBox>(std::begin(kBookBoxes), std::end(kBookBoxes));
    for (const TOrderBox& b : boxes) {
        const QString column = QString::fromLatin1(b.column);
        QWidget* control = nullptr;
        QWidget* placed = nullptr;
        // The language list is filled from the database in FormShow, the frequency list here;
        // NoInsert keeps typed entries out of both.
        if (column == u"language" || column == u"Pubfreq") {
            auto* c = new QComboBox(Panel1);
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            if (column == u"Pubfreq")
                c->addItems(TCatalogueRules::Frequencies());
            control = c;
        } else if (column == u"RegDate") {
            auto* d = new QDateEdit(Panel1);
            d->setCalendarPopup(true);
            d->setDisplayFormat(kDateFormat);
            control = d;
        } else {
            auto* e = new QLineEdit(Panel1);
            if (isMoney(column) || column == u"RegQty" || column == u"BeBuy")
                e->setAlignment(Qt::AlignRight);
            control = e;
        }
        control->setObjectName(QStringLiteral("Edit") + column);
        AttachKeyHandler(control);
        placed = control;
        if (column == u"Sortcode") {
            SpeedButton1 = NewToolButton(Panel1, "SpeedButton1", QStringLiteral("..."), pickHint);
            SpeedButton1->setFocusPolicy(Qt::NoFocus);
            placed = WithPickButton(Panel1, control, SpeedButton1);
        } else if (column == u"Publisher") {
            SpeedButton3 = NewToolButton(Panel1, "SpeedButton3", QStringLiteral("..."), pickHint);
            SpeedButton3->setFocusPolicy(Qt::NoFocus);
            placed = WithPickButton(Panel1, control, SpeedButton3);
        }
        m_controls.insert(column, control);
        m_columns << column;
        order << control;
        // Two boxes a row, as in the condition dialog: the last book box (i = 18) lands in row 9,
        // label column 0.
        const int r = i / 2, c = (i % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(b.caption), Panel1), r, c, Qt::AlignRight);
        grid->addWidget(placed, r, c + 1);
        ++i;
    }
    DBMemo1 = new QPlainTextEdit(Panel1);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setFixedHeight(54);
    // The memo takes the first row after the boxes across three grid columns: row 10 for books,
    // row 11 for periodicals.
    const int r = (i + 1) / 2;
    grid->addWidget(new QLabel(QStringLiteral("备  注:"), Panel1), r, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(DBMemo1, r, 1, 1, 3);
    grid->setRowStretch(r + 1, 1);
    m_controls.insert(QStringLiteral("Remarks"), DBMemo1);
    m_columns << QStringLiteral("Remarks");
    order << DBMemo1 << BtSaveAdd << BtSaveExit << BtCancelExit;
    for (qsizetype k = 0; k + 1 < order.size(); ++k)
        setTabOrder(order[k], order[k + 1]);

    // A column the kind lacks gives null here: EditPublisher for periodicals, CmbPubfreq for
    // books.
    EditCode = qobject_cast<QLineEdit*>(Control(QStringLiteral("Code")));
    EditName = qobject_cast<QLineEdit*>(Control(QStringLiteral("Name")));
    EditSort = qobject_cast<QLineEdit*>(Control(QStringLiteral("Sortcode")));
    EditPublisher = qobject_cast<QLineEdit*>(Control(QStringLiteral("Publisher")));
    CmbLang = qobject_cast<QComboBox*>(Control(QStringLiteral("language")));
    CmbPubfreq = qobject_cast<QComboBox*>(Control(QStringLiteral("Pubfreq")));
    DTPRegDate = qobject_cast<QDateEdit*>(Control(QStringLiteral("RegDate")));
    EditPrice = qobject_cast<QLineEdit*>(Control(QStringLiteral("BookPrice")));
    EditQty = qobject_cast<QLineEdit*>(Control(QStringLiteral("RegQty")));
    EditBeBuy = qobject_cast<QLineEdit*>(Control(QStringLiteral("BeBuy")));
    EditSum = qobject_cast<QLineEdit*>(Control(QStringLiteral("BookSum")));
    // These five exist in both kinds; the publisher box exists only for books, hence its test.
    for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(EditSort), static_cast<QWidget*>(EditPrice),
                       static_cast<QWidget*>(EditQty), static_cast<QWidget*>(DBMemo1)})
        w->installEventFilter(this);
    if (EditPublisher)
        EditPublisher->installEventFilter(this);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmOrderDataEdit::SpeedButton1Click);
    if (SpeedButton3)
        ConnectGuarded(SpeedButton3, &QToolButton::clicked, &TFrmOrderDataEdit::SpeedButton3Click);

    AdoqEdit->SetSQL(QStringLiteral("SELECT * FROM ") + desc.table);
    AdoqEdit->SetUpdateTable(desc.table, QStringLiteral("Id"));
    // What this dialog writes must still be as read: the catalogue may count an arrival meanwhile.
    AdoqEdit->SetUpdateMode(upWhereChanged);
    // Only a change that names no field reloads the controls; a single field's change leaves them
    // as they are.
    DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field)
            rowChanged();
    };
    // When the data source asks for its data, the controls are copied into the fields.
    DSEdit->OnUpdateData = [this](TDataSource*) { writeControls(); };
    resize(620, magz ? 500 : 460);
}

// Adding means the edit query is open and inserting a new record.
bool TFrmOrderDataEdit::adding() const
{
    return AdoqEdit->Active() && AdoqEdit->State() == dsInsert;
}

void TFrmOrderDataEdit::rowChanged()
{
    if (!AdoqEdit->Active())
        return;
    const bool add = adding();
    // A new line gets the business day as its order date before the fields are shown, so the date
    // box displays it.
    if (add) {
        const QDate regDate = AppBusinessDay();
        AdoqEdit->FieldByName(QStringLiteral("RegDate"))->SetAsDate(regDate);
    }
    for (const QString& column : m_columns) {
        const QVariant v = AdoqEdit->FieldByName(column)->AsVariant();
        const QString text = v.isValid() && !v.isNull() ? v.toString() : QString();
        QWidget* w = m_controls.value(column);
        if (auto* d = qobject_cast<QDateEdit*>(w)) {
            const QDate date = TDbConnection::toDate(v);
            // A null date shows the session's business date.
            d->setDate(date.isValid() ? date : AppSession().businessDate);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // An empty money value stays empty instead of being formatted.
            e->setText(isMoney(column) && !text.isEmpty() ? TMoney::fromVariant(v).toString(2) : text);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setCurrentText(text);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            m->setPlainText(text);
        }
    }
    // An order number never changes once saved.
    EditCode->setReadOnly(!add);
    (add ? static_cast<QWidget*>(EditCode) : EditName)->setFocus();
}

void TFrmOrderDataEdit::writeControls()
{
    for (const QString& column : m_columns) {
        TField* f = AdoqEdit->FieldByName(column);
        QWidget* w = m_controls.value(column);
        if (auto* d = qobject_cast<QDateEdit*>(w)) {
            // The date is written every time, even when untouched.
            f->SetAsDate(d->date());
            continue;
        }
        QString text;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            text = e->text().trimmed();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            text = c->currentText().trimmed();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            text = m->toPlainText().trimmed();
        TMoney money;
        // Empty text clears the field to null; money text that parses is stored as a number, so "
        // 12.5 " is trimmed and stored as 12.5; anything else is handed to the field as text.
        if (text.isEmpty())
            f->Clear();
        else if (isMoney(column) && TMoney::parse(text, &money))
            f->SetAsVariant(money.toDouble());
        else
            f->SetText(text);   // a number the field cannot take is refused with its message
    }
}

void TFrmOrderDataEdit::FormShow()
{
    // The list is rebuilt on every show in BookLang's Id order; adding to an empty combo makes its
    // first item current, so the text is blanked afterwards.
    CmbLang->clear();
    auto q = Db().exec(QStringLiteral("SELECT Code FROM BookLang ORDER BY Id"));
    while (q.next())
        CmbLang->addItem(q.value(0).toString());
    CmbLang->setCurrentText(QString());
    TFrmBaseDataEdit::FormShow();
    (adding() ? static_cast<QWidget*>(EditCode) : EditName)->setFocus();
}

bool TFrmOrderDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    // Leaving the number, price or quantity box runs its check without consuming the event; only
    // the F5 and Enter cases return true.
    if (watched == EditCode && IsOperatorFocusOut(event)) {
        EditCodeExit();
    } else if ((watched == EditPrice || watched == EditQty) && IsOperatorFocusOut(event)) {
        EditPriceExit();
    } else if (watched == EditSort && IsPlainKeyPress(event, Qt::Key_F5)) {
        SpeedButton1Click();
        return true;
    } else if (EditPublisher && watched == EditPublisher && IsPlainKeyPress(event, Qt::Key_F5)) {
        SpeedButton3Click();
        return true;
    } else if (watched == DBMemo1 && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        BtSaveAdd->setFocus();
        return true;
    }
    return TFrmBaseDataEdit::FormEventFilter(watched, event);
}

void TFrmOrderDataEdit::EditCodeExit()
{
    // Only a new line's number is tested; when another line has it, the box is emptied for a new
    // entry.
    if (!adding() || !TOrderRules::CodeTaken(Db(), m_desc, EditCode->text()))
        return;
    ShowInfo(TOrderRules::CodeTakenMessage);
    EditCode->clear();
}

void TFrmOrderDataEdit::EditPriceExit()
{
    TMoney sum;
    // The amount changes only when both texts are numbers: quantity 3 and price 12.50 give 37.50,
    // otherwise the amount is left as it was.
    if (TOrderRules::Amount(EditQty->text(), EditPrice->text(), &sum))
        EditSum->setText(sum.toString(2));
}

void TFrmOrderDataEdit::SpeedButton1Click()
{
    PickClassInto(EditSort, this);
}

void TFrmOrderDataEdit::SpeedButton3Click()
{
    // Periodicals have no publisher box, so the picker does nothing for them.
    if (!EditPublisher)
        return;
    TFrmFindPublish picker(this);
    RunPickerInto(picker, EditPublisher);
}

bool TFrmOrderDataEdit::CheckInput()
{
    // Number first, then name; focus goes to the first empty one.
    for (QLineEdit* box : {EditCode, EditName})
        if (box->text().trimmed().isEmpty()) {
            ShowInfo(TOrderRules::RequiredMessage);
            box->setFocus();
            return false;
        }
    return true;
}

QList<TFrmBaseD::TColumnBox> TFrmOrderDataEdit::ColumnBoxes() const
{
    QList<TColumnBox> boxes;
    // One entry per column in m_columns' order, each tied to the kind's table.
    for (const QString& column : m_columns)
        boxes.append({m_controls.value(column), m_desc.table, column});
    return boxes;
}

void TFrmOrderDataEdit::SaveData()
{
    // The number is read from the field after the base save, so LastSavedCode holds what was
    // written.
    TFrmBaseDataEdit::SaveData();
    LastSavedCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
}

void TFrmOrderDataEdit::BeforeSave()
{
    // No index backs the number: another workstation may have used it since the box was left.
    if (adding() && TOrderRules::CodeTaken(*AdoqEdit->Connection(), m_desc, AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString()))
        RefuseSave(TOrderRules::CodeTakenMessage);
}

TFrmBookShortDataEdit::TFrmBookShortDataEdit(QWidget* parent) : TFrmOrderDataEdit(TOrderDesc::Books(), parent) {}

TFrmMagzOrderDataEdit::TFrmMagzOrderDataEdit(QWidget* parent) : TFrmOrderDataEdit(TOrderDesc::Magz(), parent) {}
