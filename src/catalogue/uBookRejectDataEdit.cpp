/*
 * The books write-off editor: the generic write-off editor over the books description, with a copy
 * picker that starts from the code in EditBCode.
 */
#include "uBookRejectDataEdit.h"

#include "uFindBook.h"
#include "uRejectRules.h"

#include <QLineEdit>

TFrmBookRejectDataEdit::TFrmBookRejectDataEdit(QWidget* parent) : TFrmRejectDataEdit(TRejectDesc::Books(), parent) {}

QString TFrmBookRejectDataEdit::PickCopy()
{
    TFrmFindBook picker(this);
    return RunPicker(picker, EditBCode->text());
}
