/*
 * Edits one catalogue copy held in AdoqEdit, which reads the item table named by the descriptor
 * and writes back by Id. A whole-row change from the data source runs rowChanged, which dates a
 * new row, fills every bound control (description columns last), shows the loan state and may copy
 * the last saved copy. A request for data runs writeControls, which moves the trimmed control
 * text, the date and the money boxes back into the fields. A kind builds its controls with the
 * New* helpers, then calls BindColumns and WatchCommonControls. FormEventFilter routes focus,
 * Enter, F5 and double clicks to the handlers. BeforeSave and SaveData keep codes unique and
 * record what was saved.
 */
#include "uCatalogueDataEdit.h"

#include "uAppSession.h"
#include "uBookMemo.h"
#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uFindSupplier.h"
#include "uMessages.h"
#include "uMoney.h"
#include "uPublic.h"
#include "uPublisherRules.h"
#include "uSortSet.h"
#include "uVXForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// True only for a key press that IsPlainEnter accepts; the && stops the cast for any other event
// type.
bool isEnter(QEvent* event)
{
    return event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event));
}

// Null or invalid values show as an empty box instead of a zero amount; others show with four
// decimal places, the precision PutMoneyText takes back.
QString moneyText(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QString() : TMoney::fromVariant(v).toString(4);
}

// Case-insensitive, so "language" in m_bound and a descriptor column spelled "Language" name the
// same column.
bool sameColumn(const QString& column, const char* name)
{
    return column.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// OnDataChange acts only when field is null, which is a whole-row change; a single field's change
// does not reload the controls over what the operator typed. OnUpdateData copies the controls into
// the fields when the data source asks for the edited values.
TFrmCatalogueDataEdit::TFrmCatalogueDataEdit(const TCatalogueDesc& catalogue, QWidget* parent)
    : TFrmBaseDataEdit(parent), m_desc(&catalogue)
{
    AdoqEdit->SetSQL(QStringLiteral("SELECT * FROM %1").arg(catalogue.itemTable));
    AdoqEdit->SetUpdateTable(catalogue.itemTable, QStringLiteral("Id"));
    // Only what this dialog writes must still be as read: a desk may lend the copy meanwhile.
    AdoqEdit->SetUpdateMode(upWhereChanged);
    DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field)
            rowChanged();
    };
    DSEdit->OnUpdateData = [this](TDataSource*) { writeControls(); };
}

const TCatalogueDesc& TFrmCatalogueDataEdit::desc() const
{
    return *m_desc;
}

// A closed query counts as not adding, so the handlers may ask before the row is open.
bool TFrmCatalogueDataEdit::adding() const
{
    return AdoqEdit->Active() && AdoqEdit->State() == dsInsert;
}

QLineEdit* TFrmCatalogueDataEdit::NewBox(const char* name)
{
    return NewCatalogueBox(this, Panel1, name);
}

QComboBox* TFrmCatalogueDataEdit::NewCombo(const char* name)
{
    return NewCatalogueCombo(this, Panel1, name);
}

// Dates show in kDateFormat, the format showLoanState also uses for the borrow date, and keys
// reach the form's handler like the other boxes.
QDateEdit* TFrmCatalogueDataEdit::NewDateBox(const char* name)
{
    auto* d = new QDateEdit(Panel1);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(kDateFormat);
    AttachKeyHandler(d);
    return d;
}

// Read-only and out of the tab chain: the loan boxes are only filled by showLoanState. They are
// not in m_bound, so writeControls never reads them back.
QLineEdit* TFrmCatalogueDataEdit::NewShownBox(const char* name)
{
    QLineEdit* e = NewReadOnlyBox(name);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The button takes no focus, so tabbing stays among the boxes; from the keyboard the picker is
// reached through F5 in FormEventFilter.
QToolButton* TFrmCatalogueDataEdit::NewPickButton(const char* name)
{
    QToolButton* b = NewToolButton(Panel1, name, QStringLiteral("..."), QStringLiteral("点击按钮或按+/F5键选择设定数据"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The filter goes on the viewport, because a QPlainTextEdit receives its mouse double clicks
// there; FormEventFilter compares against EditRemarks->viewport() for this reason. Tab moves the
// focus instead of typing a tab.
QPlainTextEdit* TFrmCatalogueDataEdit::NewMemo(const char* name, int height)
{
    auto* m = new QPlainTextEdit(Panel1);
    m->setObjectName(QString::fromLatin1(name));
    m->setToolTip(QStringLiteral("双击打开窗口"));
    m->setTabChangesFocus(true);
    m->setFixedHeight(height);
    m->viewport()->installEventFilter(this);
    return m;
}

// The builders only create controls. BindColumns, WatchCommonControls and the layout helpers
// dereference these pointers, so the kind must call the builders before any of them.
void TFrmCatalogueDataEdit::NewHeadBoxes()
{
    EditCode = NewBox("EditCode");
    EditISBN = NewBox("EditISBN");
    EditSort = NewBox("EditSort");
    SpeedButton1 = NewPickButton("SpeedButton1");
    DBEdit8 = NewBox("DBEdit8");
    EditSCode = NewBox("EditSCode");
    EditName = NewBox("EditName");
}

void TFrmCatalogueDataEdit::NewLookupCombos()
{
    CmbPosi = NewCombo("CmbPosi");
    CmbLang = NewCombo("CmbLang");
    CmbPrint = NewCombo("CmbPrint");
    CmbSize = NewCombo("CmbSize");
    CmbGrade = NewCombo("CmbGrade");
    CmbAttach = NewCombo("CmbAttach");
}

void TFrmCatalogueDataEdit::NewStockBoxes()
{
    DTPRegDate = NewDateBox("DTPRegDate");
    EditPrice = NewBox("EditPrice");
    EditPrice->setAlignment(Qt::AlignRight);
    EditAvePrice = NewBox("EditAvePrice");
    EditAvePrice->setAlignment(Qt::AlignRight);
    DBEdit7 = NewBox("DBEdit7");
    DBComboBox6 = NewCombo("DBComboBox6");
    DBComboBox6->addItem(QStringLiteral("限制"));
    EditSupplier = NewBox("EditSupplier");
    SpeedButton2 = NewPickButton("SpeedButton2");
}

void TFrmCatalogueDataEdit::NewLoanBoxes()
{
    DBEdit4 = NewShownBox("DBEdit4");
    DBEdit5 = NewShownBox("DBEdit5");
    DBEdit6 = NewShownBox("DBEdit6");
    DBEdit3 = NewShownBox("DBEdit3");
}

// Pairs fill three to a row, each caption in column 2c and its control in 2c+1. The caption,
// without its trailing colon, is kept for FormShow. Example: with seven pairs rows 0 and 1 are
// full and row 2 holds one pair; c ends at 1, so 3 is returned. With six pairs c ends at 0 and r
// at 2, so 2 is returned.
int TFrmCatalogueDataEdit::LayOutPairs(QGridLayout* grid, std::span<const std::pair<const char*, QWidget*>> pairs)
{
    grid->setHorizontalSpacing(6);
    int r = 0, c = 0;
    for (const auto& [caption, w] : pairs) {
        const QString text = QString::fromUtf8(caption);
        m_captions.insert(w, text.endsWith(u':') ? text.chopped(1) : text);
        grid->addWidget(new QLabel(text, Panel1), r, c * 2, Qt::AlignRight);
        grid->addWidget(w, r, c * 2 + 1);
        if (++c == 3) {
            c = 0;
            ++r;
        }
    }
    return c != 0 ? r + 1 : r;
}

// The memo spans columns 1 to 5, the width of three pairs; row advances so the caller's next row
// goes below it.
void TFrmCatalogueDataEdit::AddMemoRow(QGridLayout* grid, int& row, const char* caption, QPlainTextEdit* memo)
{
    grid->addWidget(new QLabel(QString::fromUtf8(caption), Panel1), row, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(memo, row++, 1, 1, 5);
}

// The four loan boxes share one horizontal layout over all six grid columns. Their captions are
// not kept in m_captions, because these boxes are only shown, never written.
void TFrmCatalogueDataEdit::AddLoanRow(QGridLayout* grid, int& row, const char* borrowerCaption)
{
    const std::pair<const char*, QLineEdit*> loans[] = {
        {"借阅状况:", DBEdit4}, {"最后借出:", DBEdit5}, {"借阅次数:", DBEdit6}, {borrowerCaption, DBEdit3}};
    auto* loanRow = new QHBoxLayout;
    for (const auto& [caption, w] : loans) {
        loanRow->addWidget(new QLabel(QString::fromUtf8(caption), Panel1));
        loanRow->addWidget(w);
    }
    grid->addLayout(loanRow, row++, 0, 1, 6);
}

// ChkCopy must already exist. It goes after the kind's own options, and the stretch keeps them all
// at the left.
void TFrmCatalogueDataEdit::AddOptionsRow(QGridLayout* grid, int row, QHBoxLayout* options)
{
    options->addWidget(ChkCopy);
    options->addStretch();
    grid->addLayout(options, row, 0, 1, 6);
    // Spare height goes below the controls, not between their rows.
    grid->setRowStretch(row + 1, 1);
}

// The memo changes only on Accepted; cancelling the popup leaves the box as it was.
void TFrmCatalogueDataEdit::EditInPopup(TFrmBookMemo& popup, QPlainTextEdit* memo)
{
    popup.Memo1->setPlainText(memo->toPlainText());
    if (popup.exec() == QDialog::Accepted)
        memo->setPlainText(popup.Memo1->toPlainText());
}

// Replaces m_bound outright: the common controls first, Code only for kinds with codes, then the
// kind's own. setControl fills only the first entry that names a column, so this order decides
// which control shows it.
void TFrmCatalogueDataEdit::BindColumns(std::initializer_list<TBound> bound)
{
    m_bound = {
        {"BookIsbn", EditISBN}, {"SortCode", EditSort},  {"SortNum", DBEdit8},    {"Scode", EditSCode},
        {"Name", EditName},     {"Writer", DBEdit1},     {"BookPosi", CmbPosi},   {"language", CmbLang},
        {"Print", CmbPrint},    {"Size", CmbSize},       {"Grade", CmbGrade},     {"Attach", CmbAttach},
        {"BookPage", DBEdit7},  {"IsLimit", DBComboBox6}, {"Supplier", EditSupplier}, {"Remarks", EditRemarks},
    };
    if (desc().HasCodes())
        m_bound.push_back({"Code", EditCode});
    m_bound.insert(m_bound.end(), bound);
}

// EditRemarks is watched here for Enter; NewMemo already hooked its viewport for double clicks.
void TFrmCatalogueDataEdit::WatchCommonControls()
{
    for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(EditISBN), static_cast<QWidget*>(EditSort),
                       static_cast<QWidget*>(EditSupplier), static_cast<QWidget*>(EditRemarks)})
        w->installEventFilter(this);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmCatalogueDataEdit::SpeedButton1Click);
    ConnectGuarded(SpeedButton2, &QToolButton::clicked, &TFrmCatalogueDataEdit::SpeedButton2Click);
}

// Shows no column in a special way: false makes setControl fall back to the bound controls.
bool TFrmCatalogueDataEdit::SetOwnControl(const QString&, const QVariant&)
{
    return false;
}

void TFrmCatalogueDataEdit::WriteOwnControls()
{
}

void TFrmCatalogueDataEdit::NewRowDefaults(const QDate&)
{
}

// Prices and the registration date are not in m_bound and get their own formatting. Any other
// column goes first to the kind's SetOwnControl, then to the first bound control of that name, by
// widget type. A column that neither takes is ignored. A missing registration date shows the
// business date but sets m_noRegDate, so writeControls stores that date only if the operator
// changes it.
void TFrmCatalogueDataEdit::setControl(const QString& column, const QVariant& value)
{
    if (sameColumn(column, "BookPrice")) {
        EditPrice->setText(moneyText(value));
    } else if (sameColumn(column, "AvePrice")) {
        EditAvePrice->setText(moneyText(value));
    } else if (sameColumn(column, "RegDate")) {
        const QDate d = TDbConnection::toDate(value);
        m_noRegDate = !d.isValid();
        DTPRegDate->setDate(d.isValid() ? d : AppSession().businessDate);
    } else if (!SetOwnControl(column, value)) {
        const QString text = value.isValid() && !value.isNull() ? value.toString() : QString();
        for (const TBound& b : m_bound) {
            if (!sameColumn(column, b.column))
                continue;
            if (auto* e = qobject_cast<QLineEdit*>(b.control))
                e->setText(text);
            else if (auto* cb = qobject_cast<QComboBox*>(b.control))
                cb->setCurrentText(text);
            else if (auto* m = qobject_cast<QPlainTextEdit*>(b.control))
                m->setPlainText(text);
            return;
        }
    }
}

// Runs on each whole-row change. For a new row RegDate is set before the controls are filled, so
// setControl sees a valid date and m_noRegDate stays false. m_readCode keeps the stored code,
// empty for a new row or a kind without codes. The later code checks pass it, and BeforeSave moves
// dependent rows from it.
void TFrmCatalogueDataEdit::rowChanged()
{
    if (!AdoqEdit->Active())
        return;
    const bool add = adding();
    // A new copy (also after 保存增加) is registered on the business date.
    if (add) {
        const QDate today = AppBusinessDay();
        AdoqEdit->FieldByName(QStringLiteral("RegDate"))->SetAsDate(today);
        NewRowDefaults(today);
    }
    const bool codes = desc().HasCodes();
    m_readCode = add || !codes ? QString() : AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    OldCode = m_readCode;
    // The bound columns copy cataloguing leaves alone (the code among them), then the description.
    for (const TBound& b : m_bound) {
        const QString column = QString::fromLatin1(b.column);
        if (!desc().copyColumns.contains(column, Qt::CaseInsensitive))
            setControl(column, AdoqEdit->FieldByName(column)->AsVariant());
    }
    for (const QString& column : desc().copyColumns)
        setControl(column, AdoqEdit->FieldByName(column)->AsVariant());
    // The loan boxes are filled only for kinds with codes; otherwise they are left untouched.
    if (codes)
        showLoanState();
    // 保存增加 with copy-previous: the next copy starts as the one saved last, but its code.
    if (add && ChkCopy->isChecked() && !LastSavedId.isEmpty()) {
        // An empty map leaves the controls as they were filled above.
        const QVariantMap previous = TCatalogueRules::CopyRow(*AdoqEdit->Connection(), desc(), LastSavedId.toLongLong());
        if (!previous.isEmpty())
            CopyInto(previous);
    }
}

// Reads the loan columns straight from the row; an invalid borrow date shows blank instead of a
// formatted empty date.
void TFrmCatalogueDataEdit::showLoanState()
{
    auto text = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name))->AsString(); };
    DBEdit4->setText(text("IsOut"));
    const QDate borrowed = AdoqEdit->FieldByName(QStringLiteral("BorrowDate"))->AsDate();
    DBEdit5->setText(borrowed.isValid() ? borrowed.toString(kDateFormat) : QString());
    DBEdit6->setText(text("Times"));
    DBEdit3->setText(text("Borrowman"));
}

// Only columns that are both in copyColumns and in row are set; every other control keeps its
// current value.
void TFrmCatalogueDataEdit::CopyInto(const QVariantMap& row)
{
    for (const QString& column : desc().copyColumns)
        if (row.contains(column))
            setControl(column, row.value(column));
}

// Each bound control's text, trimmed, goes to its field, and empty text clears the field. Example:
// a title box holding only spaces clears Name. The registration date is written unless the row had
// none and the box still shows the business date it was given, so opening and saving an undated
// row leaves it undated.
void TFrmCatalogueDataEdit::writeControls()
{
    auto field = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name)); };
    for (const TBound& b : m_bound) {
        const QString v = BoxText(b.control).trimmed();
        if (v.isEmpty())
            field(b.column)->Clear();
        else
            field(b.column)->SetAsString(v);
    }
    if (!m_noRegDate || DTPRegDate->date() != AppSession().businessDate)
        field("RegDate")->SetAsDate(DTPRegDate->date());
    // Money to four places; anything else is refused by its field, with the field's message.
    PutMoneyText(field("BookPrice"), EditPrice->text());
    PutMoneyText(field("AvePrice"), EditAvePrice->text());
    WriteOwnControls();
}

// When editing, KeyField and KeyValue are set from EditId before the base FormShow opens the row.
void TFrmCatalogueDataEdit::FormShow()
{
    if (AddMode == 2) {
        KeyField = QStringLiteral("Id");
        KeyValue = QString::number(EditId);
    }
    // The lists first: the row's values are put into them.
    FillCatalogueLookups(CmbPosi, CmbLang, CmbPrint, CmbSize, CmbGrade, CmbAttach);
    TFrmBaseDataEdit::FormShow();
    // A money box's message names the box as the operator reads it, not the column. Set once
    // the row is open: a label set later would reload the boxes over what was typed.
    if (AdoqEdit->Active())
        for (const auto& [column, box] : {std::pair{"BookPrice", EditPrice}, std::pair{"AvePrice", EditAvePrice}})
            if (m_captions.contains(box))
                AdoqEdit->FieldByName(QString::fromLatin1(column))->SetDisplayLabel(m_captions.value(box));
    EditCode->setFocus();
}

// Returns true only where F5, Enter in the memo or a double click is consumed. Focus events and
// other keys go on to the base filter, so its handling still runs after the handlers here.
bool TFrmCatalogueDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditCode) {
        if (event->type() == QEvent::FocusIn)
            EditCodeEnter();
        else if (IsOperatorFocusOut(event))
            EditCodeExit();
    } else if (watched == EditISBN) {
        // Enter in an empty ISBN box does not reach EditISBNEnter and goes on to the base filter.
        if (isEnter(event) && !EditISBN->text().trimmed().isEmpty())
            EditISBNEnter();
        else if (IsOperatorFocusOut(event))
            EditISBNExit();
    } else if (watched == EditSort) {
        if (IsOperatorFocusOut(event))
            EditSortExit();
        else if (IsPlainKeyPress(event, Qt::Key_F5)) {
            SpeedButton1Click();
            return true;
        }
    } else if (watched == EditSupplier && IsPlainKeyPress(event, Qt::Key_F5)) {
        SpeedButton2Click();
        return true;
    } else if (watched == EditRemarks && isEnter(event)) {
        // Enter in the memo jumps to BtSaveAdd instead of breaking the line.
        BtSaveAdd->setFocus();
        return true;
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == EditRemarks->viewport()) {
        EditRemarksDblClick();
        return true;
    }
    return TFrmBaseDataEdit::FormEventFilter(watched, event);
}

// OldCode is the text at focus-in, so a refused code brings back what the box held on entry, which
// may differ from the stored code.
void TFrmCatalogueDataEdit::EditCodeEnter()
{
    OldCode = EditCode->text().trimmed();
}

// An empty code is left for CheckInput to report. The check passes m_readCode when editing and an
// empty string when adding. A taken code empties the box on a new row and restores OldCode on an
// existing one.
void TFrmCatalogueDataEdit::EditCodeExit()
{
    const QString code = EditCode->text().trimmed();
    if (code.isEmpty() || !RowOpen())
        return;
    const bool add = adding();
    if (!TCatalogueRules::CodeTaken(Db(), desc(), code, add ? QString() : m_readCode))
        return;
    ShowInfo(TCatalogueRules::CodeTakenMessage);
    EditCode->setText(add ? QString() : OldCode);
}

// An empty class box is also checked with ClassExists. Existing copies keep their class number and
// call number when the class changes; only a new copy is numbered.
void TFrmCatalogueDataEdit::EditSortExit()
{
    const QString sortCode = EditSort->text().trimmed();
    if (!TCatalogueRules::ClassExists(Db(), sortCode)) {
        ShowInfo(desc().noClassMessage);
        EditSort->clear();
        return;
    }
    if (adding())
        NumberInClass(sortCode);
}

// DBEdit8 and EditSCode are both bound, so the new class number and call number are saved with the
// row.
void TFrmCatalogueDataEdit::NumberInClass(const QString& sortCode)
{
    const int n = TCatalogueRules::NextNumber(Db(), desc(), sortCode);
    DBEdit8->setText(QString::number(n));
    EditSCode->setText(TCatalogueRules::CallNumber(sortCode, n));
}

void TFrmCatalogueDataEdit::EditISBNEnter()
{
}

void TFrmCatalogueDataEdit::EditISBNExit()
{
}

void TFrmCatalogueDataEdit::SpeedButton1Click()
{
    PickClassInto(EditSort, this);
}

void TFrmCatalogueDataEdit::SpeedButton2Click()
{
    TFrmFindSupplier picker(this);
    RunPickerInto(picker, EditSupplier);
}

// Checks code, title and class in that order and puts the focus on the first empty one; the same
// message serves all three.
bool TFrmCatalogueDataEdit::CheckInput()
{
    for (QLineEdit* box : {EditCode, EditName, EditSort}) {
        // Rows without codes leave the (hidden) code box empty.
        if (box == EditCode && !desc().HasCodes())
            continue;
        if (box->text().trimmed().isEmpty()) {
            ShowInfo(desc().requiredMessage);
            box->setFocus();
            return false;
        }
    }
    return true;
}

// The prices are added after the bound controls because they are not in m_bound; the registration
// date and the loan boxes are not listed.
QList<TFrmBaseD::TColumnBox> TFrmCatalogueDataEdit::ColumnBoxes() const
{
    QList<TColumnBox> boxes;
    for (const TBound& b : m_bound)
        boxes.append({b.control, desc().itemTable, QString::fromLatin1(b.column)});
    boxes.append({EditPrice, desc().itemTable, QStringLiteral("BookPrice")});
    boxes.append({EditAvePrice, desc().itemTable, QStringLiteral("AvePrice")});
    return boxes;
}

// The search codes are set from the title before the base save writes the row. LastSavedId is read
// after the save, so a new row reports the Id it was saved with. For kinds with codes, m_readCode
// becomes the saved code, so later checks and moves start from it.
void TFrmCatalogueDataEdit::SaveData()
{
    PutSearchCodes(EditName->text());
    TFrmBaseDataEdit::SaveData();
    LastSavedId = AdoqEdit->FieldByName(QStringLiteral("Id"))->AsString();
    if (!desc().HasCodes())
        return;
    LastSavedCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    m_readCode = LastSavedCode;
}

// Only the Books() descriptor object itself gets the publisher check; other kinds skip it. When
// editing, MoveCode gets the stored code and the code in the field. A new copy is instead counted
// by its title and ISBN.
void TFrmCatalogueDataEdit::BeforeSave()
{
    TDbConnection& db = *AdoqEdit->Connection();
    const QString code = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    const bool add = adding();
    // A book's publisher from the list stays until the save ends (its delete then finds the
    // book); one deleted while the save waited for it is refused.
    if (&desc() == &TCatalogueDesc::Books()) {
        const QString publisher = AdoqEdit->FieldByName(QStringLiteral("Publisher"))->AsString();
        if (TPublisherRules::Hold(db, publisher) == TRowGuard::THold::Gone)
            RefuseSave(TPublisherRules::GoneMessage(publisher));
    }
    // Another workstation may have taken the code since the code box was left.
    if (TCatalogueRules::CodeTaken(db, desc(), code, add ? QString() : m_readCode))
        RefuseSave(TCatalogueRules::CodeTakenMessage);
    // The loans and write-offs follow the code as it was read, however often the box changed.
    if (!add)
        TCatalogueRules::MoveCode(db, desc(), m_readCode, code);
    else
        TCatalogueRules::CountArrival(db, desc(), AdoqEdit->FieldByName(QStringLiteral("Name"))->AsString(),
                                      AdoqEdit->FieldByName(QStringLiteral("BookIsbn"))->AsString());
}
