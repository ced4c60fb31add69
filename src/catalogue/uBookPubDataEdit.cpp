/*
 * Edits one BookPub row through two boxes: the name and the ISBN prefix. OnDataChange loads the
 * record into the boxes through loadControls. OnUpdateData writes the trimmed text of each box in
 * ColumnBoxes back into its column. While adding, leaving either box checks the prefix against
 * other publishers. SaveData derives the search codes from the name before the base saves, and
 * afterwards keeps the saved name in LastSavedCode.
 */
#include "uBookPubDataEdit.h"

#include "uDMData.h"
#include "uMessages.h"
#include "uPubRoutines.h"
#include "uPublic.h"
#include "uPublisherRules.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TFrmBookPubDataEdit::TFrmBookPubDataEdit(QWidget* parent) : TFrmBaseDataEdit(parent)
{
    setObjectName(QStringLiteral("FrmBookPubDataEdit"));
    setWindowTitle(QStringLiteral("图书类别"));
    HelpTopic = THelpTopic::DataTables;
    auto* form = new QFormLayout(Panel1);
    EditCode = new QLineEdit(Panel1);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    EditCode->setMinimumWidth(240);
    EditIsbn = new QLineEdit(Panel1);
    EditIsbn->setObjectName(QStringLiteral("EditIsbn"));
    form->addRow(QStringLiteral("出版社:"), EditCode);
    form->addRow(QStringLiteral("Isbn:"), EditIsbn);
    setTabOrder(EditCode, EditIsbn);
    setTabOrder(EditIsbn, BtSaveAdd);
    setTabOrder(BtSaveAdd, BtSaveExit);
    setTabOrder(BtSaveExit, BtCancelExit);
    for (QLineEdit* e : {EditCode, EditIsbn}) {
        AttachKeyHandler(e);
        e->installEventFilter(this);
    }
    resize(380, 150);

    AdoqEdit->SetSQL(QStringLiteral("SELECT * FROM BookPub"));
    AdoqEdit->SetUpdateTable(QStringLiteral("BookPub"), QStringLiteral("Id"));
    // Only a call with no field reloads the boxes; a call naming one field leaves the text the
    // operator typed.
    DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field)
            loadControls();
    };
    // Each box's text is trimmed on its way into its column, so surrounding spaces are never
    // stored.
    DSEdit->OnUpdateData = [this](TDataSource*) {
        for (const TColumnBox& b : ColumnBoxes())
            AdoqEdit->FieldByName(b.column)->SetAsString(BoxText(b.box).trimmed());
    };
}

QList<TFrmBaseD::TColumnBox> TFrmBookPubDataEdit::ColumnBoxes() const
{
    return {{EditCode, QStringLiteral("BookPub"), QStringLiteral("Code")},
            {EditIsbn, QStringLiteral("BookPub"), QStringLiteral("Isbn")}};
}

void TFrmBookPubDataEdit::loadControls()
{
    // With no open dataset the boxes keep their current text.
    if (!AdoqEdit->Active())
        return;
    EditCode->setText(AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString());
    EditIsbn->setText(AdoqEdit->FieldByName(QStringLiteral("Isbn"))->AsString());
    // A saved publisher keeps its name; a new row (also after "保存增加") takes one.
    EditCode->setReadOnly(AdoqEdit->State() != dsInsert);
}

void TFrmBookPubDataEdit::FormShow()
{
    TFrmBaseDataEdit::FormShow();
    EditCode->setReadOnly(AddMode != 1);
    EditCode->setFocus();
}

bool TFrmBookPubDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    // Only the operator's move to another control leaves a box; a box that opens over the
    // dialog (the refusal itself) does not.
    if (event->type() == QEvent::FocusOut && (watched == EditCode || watched == EditIsbn)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or to a popup, such as the refusal message, does not run
        // the check again.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            EditCodeExit();
    }
    return TFrmBaseDataEdit::FormEventFilter(watched, event);
}

void TFrmBookPubDataEdit::EditCodeExit()
{
    // Runs only while adding; the ISBN box text is passed as typed, without trimming.
    if (AddMode != 1 || !TPublisherRules::IsbnTaken(Db(), EditIsbn->text()))
        return;
    ShowInfo(TPublisherRules::IsbnTakenMessage);
    // Emptying the name makes CheckInput refuse the save until a name is entered again.
    EditCode->clear();
}

bool TFrmBookPubDataEdit::CheckInput()
{
    // Only the name is required; an empty ISBN prefix passes this check.
    if (EditCode->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("名称必须填写！"));
        EditCode->setFocus();
        return false;
    }
    return true;
}

void TFrmBookPubDataEdit::SaveData()
{
    const QString code = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    // With an empty name, the PY, WBH and WB columns are left as they are.
    if (!code.isEmpty()) {
        QString py, wbh, wb;
        GetPyWbCodes(code, py, wbh, wb);
        AdoqEdit->FieldByName(QStringLiteral("PY"))->SetAsString(py);
        AdoqEdit->FieldByName(QStringLiteral("WBH"))->SetAsString(wbh);
        AdoqEdit->FieldByName(QStringLiteral("WB"))->SetAsString(wb);
    }
    TFrmBaseDataEdit::SaveData();
    // Read back after the base save, so LastSavedCode holds the stored name.
    LastSavedCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
}
