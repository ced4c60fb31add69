/*
 * The periodical variant of the on-loan picker.
 */
#include "uFindBorrMagz.h"

TFrmFindBorrMagz::TFrmFindBorrMagz(QWidget* parent) : TFrmFindBorrBook(true, parent)
{
}
