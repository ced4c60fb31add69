/*
 * Edits one ReaderType row through AdoqEdit. DSEdit's data-change hook copies the row into the
 * boxes (loadControls), and its update hook copies the boxes back, passing the limits as text so
 * that their fields refuse anything that is not a number. limitBoxes is the single list of limit
 * boxes, columns and captions; the update hook, ColumnBoxes, FormShow and CheckInput all use it.
 * The name can be typed only while adding, and leaving its box checks it against the existing
 * names. CheckInput refuses an empty name and negative limits, BeforeSave refuses an operator
 * without the right, and SaveData remembers the saved code.
 */
#include "uReaderTypeDataEdit.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uReaderTypeRules.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


TFrmReaderTypeDataEdit::TFrmReaderTypeDataEdit(QWidget* parent) : TFrmBaseDataEdit(parent)
{
    setObjectName(QStringLiteral("FrmReaderTypeDataEdit"));
    setWindowTitle(QStringLiteral("读者类别"));
    HelpTopic = THelpTopic::ReaderTypes;
    auto* grid = new QGridLayout(Panel1);
    // Every text box is a child of Panel1 and is attached to the form's key handler.
    auto box = [this](const char* name) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        AttachKeyHandler(e);
        return e;
    };
    auto label = [this](const QString& text) { return new QLabel(text, Panel1); };
    EditCode = box("EditCode");
    EditCeQty = box("EditCeQty");
    EditLimitDay = box("EditLimitDay");
    EditRenewTime = box("EditRenewTime");
    EditCeQty1 = box("EditCeQty1");
    EditLimitDay1 = box("EditLimitDay1");
    CbIsLimit = new QCheckBox(QStringLiteral("限制借书"), Panel1);
    CbIsLimit->setObjectName(QStringLiteral("CbIsLimit"));
    CbIsLimit1 = new QCheckBox(QStringLiteral("限制借刊"), Panel1);
    CbIsLimit1->setObjectName(QStringLiteral("CbIsLimit1"));
    AttachKeyHandler(CbIsLimit);
    AttachKeyHandler(CbIsLimit1);
    grid->addWidget(label(QStringLiteral("类别名称:")), 0, 0);
    grid->addWidget(EditCode, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("借书册数:")), 1, 0);
    grid->addWidget(EditCeQty, 1, 1);
    grid->addWidget(label(QStringLiteral("借刊册数:")), 1, 2);
    grid->addWidget(EditCeQty1, 1, 3);
    grid->addWidget(label(QStringLiteral("借书天数:")), 2, 0);
    grid->addWidget(EditLimitDay, 2, 1);
    grid->addWidget(label(QStringLiteral("借刊天数:")), 2, 2);
    grid->addWidget(EditLimitDay1, 2, 3);
    grid->addWidget(label(QStringLiteral("续借次数:")), 3, 0);
    grid->addWidget(EditRenewTime, 3, 1);
    grid->addWidget(CbIsLimit, 4, 1);
    grid->addWidget(CbIsLimit1, 4, 3);
    // Tab runs through the name, the book limits, the periodical limits and then the three
    // buttons. The loop links each control to the next, so the 11 entries give 10 links.
    QWidget* order[] = {EditCode, EditCeQty, EditLimitDay, EditRenewTime, CbIsLimit, EditCeQty1, EditLimitDay1, CbIsLimit1,
                        BtSaveAdd, BtSaveExit, BtCancelExit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The filter lets FormEventFilter see the name box lose focus.
    EditCode->installEventFilter(this);
    resize(420, 230);

    AdoqEdit->SetSQL(QStringLiteral("SELECT * FROM ReaderType"));
    // Rows are written back by Id, not by Code.
    AdoqEdit->SetUpdateTable(QStringLiteral("ReaderType"), QStringLiteral("Id"));
    // The boxes reload only for a change that names no field, not for a single field's change, so
    // text being typed is not overwritten.
    DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field)
            loadControls();
    };
    DSEdit->OnUpdateData = [this](TDataSource*) {
        // The name is stored trimmed.
        AdoqEdit->FieldByName(QStringLiteral("Code"))->SetAsString(EditCode->text().trimmed());
        // A box that does not hold a number is refused by its field, with the field's message
        // (naming the box: the labels are set on show).
        for (const TLimitBox& box : limitBoxes())
            AdoqEdit->FieldByName(QString::fromLatin1(box.field))->SetText(box.edit->text().trimmed());
        // The checkboxes write straight to the two boolean columns.
        AdoqEdit->FieldByName(QStringLiteral("IsLimit"))->SetAsBoolean(CbIsLimit->isChecked());
        AdoqEdit->FieldByName(QStringLiteral("IsLimit1"))->SetAsBoolean(CbIsLimit1->isChecked());
    };
}

QList<TFrmBaseD::TColumnBox> TFrmReaderTypeDataEdit::ColumnBoxes() const
{
    const QString table = QStringLiteral("ReaderType");
    // The name box comes first, then each limit box with its ReaderType column, in limitBoxes
    // order.
    QList<TColumnBox> boxes{{EditCode, table, QStringLiteral("Code")}};
    for (const TLimitBox& box : limitBoxes())
        boxes.append({box.edit, table, QString::fromLatin1(box.field)});
    return boxes;
}

void TFrmReaderTypeDataEdit::loadControls()
{
    // While the query is closed, the boxes are left as they are.
    if (!AdoqEdit->Active())
        return;
    // A new type (also after "保存增加") starts without restrictions and takes a name.
    if (AdoqEdit->State() == dsInsert) {
        // The flags are set on the row itself, so the checkboxes below show them unchecked.
        AdoqEdit->FieldByName(QStringLiteral("IsLimit"))->SetAsBoolean(false);
        AdoqEdit->FieldByName(QStringLiteral("IsLimit1"))->SetAsBoolean(false);
    }
    auto text = [this](const char* field) { return AdoqEdit->FieldByName(QString::fromLatin1(field))->AsString(); };
    EditCode->setText(text("Code"));
    EditCeQty->setText(text("CeQty"));
    EditLimitDay->setText(text("LimitDay"));
    EditRenewTime->setText(text("RenewTime"));
    EditCeQty1->setText(text("CeQty1"));
    EditLimitDay1->setText(text("LimitDay1"));
    CbIsLimit->setChecked(AdoqEdit->FieldByName(QStringLiteral("IsLimit"))->AsBoolean());
    CbIsLimit1->setChecked(AdoqEdit->FieldByName(QStringLiteral("IsLimit1"))->AsBoolean());
    // The name stays editable only on a new row.
    EditCode->setReadOnly(AdoqEdit->State() != dsInsert);
}

void TFrmReaderTypeDataEdit::FormShow()
{
    // The base class's show work runs first, so the row is open when the labels are set below.
    TFrmBaseDataEdit::FormShow();
    // A field's message names the box as the operator reads it, not the column. Set once the
    // row is open: a label set later would reload the boxes over what was typed.
    if (AdoqEdit->Active())
        for (const TLimitBox& box : limitBoxes())
            AdoqEdit->FieldByName(QString::fromLatin1(box.field))->SetDisplayLabel(box.caption);
    // AddMode 1 means adding: the name box is editable and takes the focus. Otherwise the focus
    // goes to the book-days box.
    EditCode->setReadOnly(AddMode != 1);
    if (AddMode == 1)
        EditCode->setFocus();
    else
        EditLimitDay->setFocus();
}

bool TFrmReaderTypeDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    // Only the operator's move to another control leaves the box; the refusal opening over
    // the dialog does not.
    if (watched == EditCode && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // ActiveWindowFocusReason comes when another window, such as the refusal's message box,
        // takes the focus, and PopupFocusReason when a popup opens. Without this check, showing
        // the refusal would start a second check.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            EditCodeExit();
    }
    return TFrmBaseDataEdit::FormEventFilter(watched, event);
}

void TFrmReaderTypeDataEdit::EditCodeExit()
{
    // The check runs only while adding, into an editable name box that holds text.
    if (AddMode != 1 || EditCode->isReadOnly() || EditCode->text().trimmed().isEmpty())
        return;
    if (!TReaderTypeRules::NameTaken(Db(), EditCode->text()))
        return;
    ShowInfo(TReaderTypeRules::NameTakenMessage);
    // The box is emptied, and CheckInput refuses an empty name, so a taken name cannot be saved.
    EditCode->clear();
}

bool TFrmReaderTypeDataEdit::CheckInput()
{
    if (EditCode->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("类型名称必须填写！"));
        EditCode->setFocus();
        return false;
    }
    // A negative limit would be saved and then refuse every loan with a baffling count at the
    // desk; a box that is not a number at all is left to its field's own message.
    for (const TLimitBox& box : limitBoxes()) {
        bool number = false;
        // For example, "-3" parses to -3 and is refused with its caption. "abc" and an empty box
        // do not parse, so they pass here and are left to the field.
        const int value = box.edit->text().trimmed().toInt(&number);
        if (number && value < 0) {
            ShowInfo(QStringLiteral("%1不能为负数，请重新输入！").arg(box.caption));
            box.edit->setFocus();
            return false;
        }
    }
    return true;
}

QList<TFrmReaderTypeDataEdit::TLimitBox> TFrmReaderTypeDataEdit::limitBoxes() const
{
    // The book limits come first, then the periodical limits. Each field name must be a ReaderType
    // column.
    return {{EditCeQty, "CeQty", QStringLiteral("借书册数")},
            {EditLimitDay, "LimitDay", QStringLiteral("借书天数")},
            {EditRenewTime, "RenewTime", QStringLiteral("续借次数")},
            {EditCeQty1, "CeQty1", QStringLiteral("借刊册数")},
            {EditLimitDay1, "LimitDay1", QStringLiteral("借刊天数")}};
}

void TFrmReaderTypeDataEdit::BeforeSave()
{
    // The right is checked inside the save, so a right withdrawn after the dialog opened still
    // stops the save.
    if (!TReaderTypeRules::MayChange(Db(), AppSession().operatorCode))
        RefuseSave(TReaderTypeRules::NoRightMessage);
}

void TFrmReaderTypeDataEdit::SaveData()
{
    TFrmBaseDataEdit::SaveData();
    // The code is read after the base save, from the row as it was saved.
    LastSavedCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
}
