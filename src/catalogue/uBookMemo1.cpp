/*
 * Reuses the summary popup for the abstract, changing only the object name and the caption.
 */
#include "uBookMemo1.h"

TFrmBookMemo1::TFrmBookMemo1(QWidget* parent) : TFrmBookMemo(parent)
{
    setObjectName(QStringLiteral("FrmBookMemo1"));
    setWindowTitle(QStringLiteral("图书摘要"));
}
