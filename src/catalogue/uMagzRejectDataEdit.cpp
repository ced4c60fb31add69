/*
 * Binds the write-off editor to periodicals; a copy is picked through the periodical finder.
 */
#include "uMagzRejectDataEdit.h"

#include "uFindBook.h"
#include "uRejectRules.h"

#include <QLineEdit>

TFrmMagzRejectDataEdit::TFrmMagzRejectDataEdit(QWidget* parent) : TFrmRejectDataEdit(TRejectDesc::Magz(), parent) {}

QString TFrmMagzRejectDataEdit::PickCopy()
{
    TFrmFindMagz picker(this);
    return RunPicker(picker, EditBCode->text());
}
