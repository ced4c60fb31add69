/*
 * The book holdings window, run for the periodical item kind under its own name and title.
 */
#include "uQryMagzDataS.h"

#include "uItemKind.h"

TFrmQryMagzDataS::TFrmQryMagzDataS(QWidget* parent) : TFrmQryBookDataS(TItemKind::Magazine(), parent)
{
    setObjectName(QStringLiteral("FrmQryMagzDataS"));
    setWindowTitle(QStringLiteral("馆藏期刊分类统计"));
}
