/*
 * Builds the periodical twin of the class loan counts, giving it the periodical item kind, its own
 * print title and its own names.
 */
#include "uQryBorrowqS.h"

#include "uItemKind.h"

TFrmQryBorrowqS::TFrmQryBorrowqS(QWidget* parent)
    : TFrmQryBorrowS(TItemKind::Magazine(), QStringLiteral("期刊借阅分类统计"), parent)
{
    setObjectName(QStringLiteral("FrmQryBorrowqS"));
    setWindowTitle(QStringLiteral("期刊借还分类统计"));
}
