/*
 * Shows a fixed-size dialog whose two labels list the Ctrl+F2 to Ctrl+F7 keys of the main working
 * windows.
 */
#include "uShortCut.h"

#include <QLabel>
#include <QVBoxLayout>

TFrmShortCut::TFrmShortCut(QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmShortCut"));
    setWindowTitle(QStringLiteral("快捷键提示"));
    Label1 = new QLabel(QStringLiteral(" 图书编目 Ctrl+F2   期刊编目 Ctrl+F3  读者管理 Ctrl+F4 "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("借还图书 Ctrl+F5   借还期刊 Ctrl+F6  借阅查询 Ctrl+F7"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    // SetFixedSize keeps the dialog at the size the two labels and the margins need, so the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
