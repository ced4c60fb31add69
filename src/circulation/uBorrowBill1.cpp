/*
 * The periodical desk: TBorrowDesk built with the magazine kind, which supplies the periodical
 * captions, pickers and reservation lists.
 */
#include "uBorrowBill1.h"

TFrmBorrowBill1::TFrmBorrowBill1(QWidget* parent) : TBorrowDesk(TItemKind::Magazine(), parent)
{
}
