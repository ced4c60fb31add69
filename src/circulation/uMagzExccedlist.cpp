/*
 * Builds the periodical overdue list by constructing the book overdue list with true.
 */
#include "uMagzExccedlist.h"

TFrmMagzExceedList::TFrmMagzExceedList(QWidget* parent) : TFrmBookExceedList(true, parent)
{
}
