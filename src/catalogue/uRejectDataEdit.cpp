/*
 * Editor dialog for one row of the kind's write-off table, laid out as a caption grid whose rows
 * depend on the kind. rowChanged fills the controls from the current row, and writeControls puts
 * them back into the fields when the data source updates. TRejectRules supplies the reader name
 * and the copy's details. BeforeSave marks the copy written off, and for an edited row whose code
 * changed it restores the previous copy. SaveData then records the saved code as LastSavedCode and
 * as the new read code.
 */
#include "uRejectDataEdit.h"

#include "uAppSession.h"
#include "uCatalogueEdits.h"
#include "uDMData.h"
#include "uFindReader.h"
#include "uMessages.h"
#include "uMoney.h"
#include "uPublic.h"
#include "uRejectRules.h"
#include "uVXForms.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TFrmRejectDataEdit::TFrmRejectDataEdit(const TRejectDesc& desc, QWidget* parent) : TFrmBaseDataEdit(parent), m_desc(desc)
{
    const bool magz = desc.periodical;
    setObjectName(magz ? QStringLiteral("FrmMagzRejectDataEdit") : QStringLiteral("FrmBookRejectDataEdit"));
    setWindowTitle(magz ? QStringLiteral("期刊报废") : QStringLiteral("图书报废"));
    HelpTopic = THelpTopic::Reject;
    // Editable boxes join the key handler; the shown boxes below are read-only and skipped by
    // focus.
    auto box = [this](const char* name) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        AttachKeyHandler(e);
        return e;
    };
    auto shown = [this](const char* name) {
        QLineEdit* e = NewReadOnlyBox(name);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    const QString pickHint = QStringLiteral("点击按钮或按+/F5键选择设定数据");
    DTPRejectDate = new QDateEdit(Panel1);
    DTPRejectDate->setObjectName(QStringLiteral("DTPRejectDate"));
    DTPRejectDate->setCalendarPopup(true);
    DTPRejectDate->setDisplayFormat(kDateFormat);
    AttachKeyHandler(DTPRejectDate);
    EditRcode = box("EditRcode");
    SpeedButton3 = NewToolButton(Panel1, "SpeedButton3", QStringLiteral("..."), pickHint);
    EditRName = shown("EditRName");
    EditBCode = box("EditBCode");
    SpeedButton1 = NewToolButton(Panel1, "SpeedButton1", QStringLiteral("..."), pickHint);
    EditBName = shown("EditBName");
    EditPublisher = shown("EditPublisher");
    EditYear = shown("EditYear");
    EditNo = shown("EditNo");
    EditRejectsum = box("EditRejectsum");
    EditRejectsum->setAlignment(Qt::AlignRight);
    DBEdit1 = box("DBEdit1");
    for (QToolButton* b : {SpeedButton1, SpeedButton3})
        b->setFocusPolicy(Qt::NoFocus);

    QList<std::pair<QString, QWidget*>> rows{
        {QStringLiteral("报废日期:"), DTPRejectDate},
        {QStringLiteral("读者编号:"), WithPickButton(Panel1, EditRcode, SpeedButton3)},
        {QStringLiteral("读者姓名:"), EditRName},
        {magz ? QStringLiteral("期刊编号:") : QStringLiteral("图书编号:"), WithPickButton(Panel1, EditBCode, SpeedButton1)},
        {magz ? QStringLiteral("期刊名称:") : QStringLiteral("中文名称:"), EditBName},
        {magz ? QStringLiteral("编辑部:") : QStringLiteral("出版社:"), EditPublisher},
    };
    // Year and issue rows are only laid out for periodicals; for books those boxes stay outside
    // the grid and hidden.
    if (magz)
        rows << std::pair{QStringLiteral("订购年:"), static_cast<QWidget*>(EditYear)}
             << std::pair{QStringLiteral("期号:"), static_cast<QWidget*>(EditNo)};
    rows << std::pair{QStringLiteral("报废金额:"), static_cast<QWidget*>(EditRejectsum)}
         << std::pair{QStringLiteral("备  注:"), static_cast<QWidget*>(DBEdit1)};
    EditYear->setVisible(magz);
    EditNo->setVisible(magz);
    auto* grid = new QGridLayout(Panel1);
    int r = 0;
    for (const auto& [caption, w] : rows) {
        grid->addWidget(new QLabel(caption, Panel1), r, 0, Qt::AlignRight);
        grid->addWidget(w, r++, 1);
    }
    // An empty stretching row under the last caption keeps the rows packed at the top.
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(1, 1);

    // Tab moves through the editable controls only, then to the three buttons in this order.
    QWidget* order[] = {DTPRejectDate, EditRcode, EditBCode, EditRejectsum, DBEdit1, BtSaveAdd, BtSaveExit, BtCancelExit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget* w : {EditRcode, EditBCode, DBEdit1})
        w->installEventFilter(this);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmRejectDataEdit::SpeedButton1Click);
    ConnectGuarded(SpeedButton3, &QToolButton::clicked, &TFrmRejectDataEdit::SpeedButton2Click);

    AdoqEdit->SetSQL(QStringLiteral("SELECT * FROM ") + desc.items->rejectTable);
    AdoqEdit->SetUpdateTable(desc.items->rejectTable, QStringLiteral("Id"));
    // Only a null field, meaning a row-level change, refills every control; single-field changes
    // do not.
    DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field)
            rowChanged();
    };
    DSEdit->OnUpdateData = [this](TDataSource*) { writeControls(); };
    resize(420, magz ? 380 : 320);
}

bool TFrmRejectDataEdit::adding() const
{
    return AdoqEdit->Active() && AdoqEdit->State() == dsInsert;
}

void TFrmRejectDataEdit::rowChanged()
{
    if (!AdoqEdit->Active())
        return;
    auto field = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name)); };
    // A new row gets the business day as its date before the controls read it.
    if (adding()) {
        field("RejectDate")->SetAsDate(AppBusinessDay());
    }
    // A new row has an empty read code, and CodeChanged returns at once on an empty code.
    m_readCode = adding() ? QString() : field("Code")->AsString();
    const QDate d = field("RejectDate")->AsDate();
    // The session's business date is the fallback when the row has no valid date.
    DTPRejectDate->setDate(d.isValid() ? d : AppSession().businessDate);
    EditRcode->setText(field("RCode")->AsString());
    EditRName->setText(TRejectRules::ReaderName(Db(), EditRcode->text()));
    EditBCode->setText(field("Code")->AsString());
    // false: the stored amount shown below is not overwritten by the copy's price.
    showCopy(false);
    const QVariant sum = field("Finesum")->AsVariant();
    // A null or missing amount shows empty; any other amount shows with two decimals through
    // TMoney.
    EditRejectsum->setText(sum.isNull() || !sum.isValid() ? QString() : TMoney::fromVariant(sum).toString(2));
    DBEdit1->setText(field("Remarks")->AsString());
    EditRcode->setFocus();
}

void TFrmRejectDataEdit::showCopy(bool setAmount)
{
    // A blank or unknown code gives a default TRejectCopy, whose empty strings clear the shown
    // details.
    const TRejectCopy copy = TRejectRules::Copy(Db(), m_desc, EditBCode->text());
    EditBName->setText(copy.name);
    EditPublisher->setText(copy.publisher);
    EditYear->setText(copy.year);
    EditNo->setText(copy.periodNo);
    if (setAmount)
        EditRejectsum->setText(copy.price.isValid() ? TMoney::fromVariant(copy.price).toString(2) : QString());
}

void TFrmRejectDataEdit::writeControls()
{
    auto field = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name)); };
    auto put = [this](const QString& name, const QString& value) {
        const QString v = value.trimmed();
        if (v.isEmpty())
            AdoqEdit->FieldByName(name)->Clear();
        else
            AdoqEdit->FieldByName(name)->SetAsString(v);
    };
    field("RejectDate")->SetAsDate(DTPRejectDate->date());
    // Every column box except the amount goes through put: its text is trimmed, and a blank clears
    // the field to null.
    for (const TColumnBox& b : ColumnBoxes())
        if (b.box != EditRejectsum)
            put(b.column, BoxText(b.box));
    // An empty amount clears Finesum, and text that TMoney::parse accepts is stored as its double
    // value. Any other text goes to the field raw.
    const QString t = EditRejectsum->text().trimmed();
    TMoney m;
    if (t.isEmpty())
        field("Finesum")->Clear();
    else if (TMoney::parse(t, &m))
        field("Finesum")->SetAsVariant(m.toDouble());
    else
        field("Finesum")->SetText(t);   // refused by the field, with its message
}

// Pairs each editable box with its column in the kind's write-off table; writeControls handles
// Finesum separately from the others.
QList<TFrmBaseD::TColumnBox> TFrmRejectDataEdit::ColumnBoxes() const
{
    const QString& table = m_desc.items->rejectTable;
    return {{EditRcode, table, QStringLiteral("RCode")},
            {EditBCode, table, QStringLiteral("Code")},
            {EditRejectsum, table, QStringLiteral("Finesum")},
            {DBEdit1, table, QStringLiteral("Remarks")}};
}

void TFrmRejectDataEdit::FormShow()
{
    TFrmBaseDataEdit::FormShow();
    EditRcode->setFocus();
}

bool TFrmRejectDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditRcode) {
        // A focus-out by the operator refreshes the reader name; F5 opens the reader picker and is
        // consumed.
        if (IsOperatorFocusOut(event))
            EditRcodeExit();
        else if (IsPlainKeyPress(event, Qt::Key_F5)) {
            SpeedButton2Click();
            return true;
        }
    } else if (watched == EditBCode) {
        if (IsOperatorFocusOut(event))
            EditBCodeExit();
        else if (IsPlainKeyPress(event, Qt::Key_F5)) {
            SpeedButton1Click();
            return true;
        }
    } else if (watched == DBEdit1 && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        BtSaveAdd->setFocus();
        return true;
    }
    return TFrmBaseDataEdit::FormEventFilter(watched, event);
}

void TFrmRejectDataEdit::EditRcodeExit()
{
    // A blank or unknown code shows an empty name.
    EditRName->setText(TRejectRules::ReaderName(Db(), EditRcode->text()));
}

void TFrmRejectDataEdit::EditBCodeExit()
{
    showCopy(true);
}

void TFrmRejectDataEdit::SpeedButton1Click()
{
    const QString chosen = PickCopy();
    if (!chosen.isEmpty()) {
        EditBCode->setText(chosen);
        showCopy(true);
    }
    EditBCode->setFocus();
}

void TFrmRejectDataEdit::SpeedButton2Click()
{
    TFrmFindReader picker(this);
    // The reader picker opens with no preset.
    const QString chosen = RunPicker(picker, QString());
    if (!chosen.isEmpty()) {
        EditRcode->setText(chosen);
        // The exit handler runs again so that the name follows the picked code.
        EditRcodeExit();
    }
    EditRcode->setFocus();
}

bool TFrmRejectDataEdit::CheckInput()
{
    // Only the copy code is required; a blank one shows RequiredMessage and returns the focus to
    // the box.
    if (EditBCode->text().trimmed().isEmpty()) {
        ShowInfo(TRejectRules::RequiredMessage);
        EditBCode->setFocus();
        return false;
    }
    return true;
}

void TFrmRejectDataEdit::SaveData()
{
    // Code is read after the base save, so both members hold the code just saved.
    TFrmBaseDataEdit::SaveData();
    LastSavedCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    // A later save of this row compares against the code saved now, not the one first read.
    m_readCode = LastSavedCode;
}

void TFrmRejectDataEdit::BeforeSave()
{
    // The updates run on the query's own connection, the one the row is posted on.
    TDbConnection& db = *AdoqEdit->Connection();
    const QString code = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    // The copy named now is marked written off on every save, whether the row is new or edited.
    TRejectRules::MarkWrittenOff(db, m_desc, code);
    // The comparison ignores case, so a change of letter case alone restores nothing. An edited
    // row moved from code A1 to B2 restores A1 unless another write-off row still names it.
    if (!adding() && m_readCode.compare(code, Qt::CaseInsensitive) != 0)
        TRejectRules::CodeChanged(db, m_desc, AdoqEdit->FieldByName(QStringLiteral("Id"))->AsVariant(), m_readCode);
}
