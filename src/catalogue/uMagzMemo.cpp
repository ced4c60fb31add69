/*
 * Renames and retitles the book summary popup; nothing else changes.
 */
#include "uMagzMemo.h"

TFrmMagzMemo::TFrmMagzMemo(QWidget* parent) : TFrmBookMemo(parent)
{
    setObjectName(QStringLiteral("FrmMagzMemo"));
    setWindowTitle(QStringLiteral("期刊目录"));
}
