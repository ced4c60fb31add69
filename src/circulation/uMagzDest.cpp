/*
 * Builds the periodical reservation window by constructing the book reservation window with true.
 */
#include "uMagzDest.h"

TFrmMagzDest::TFrmMagzDest(QWidget* parent) : TFrmBookDest(true, parent)
{
}
