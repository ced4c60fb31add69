/*
 * Builds the label-printing help window: a read-only memo filled from HelpText, above a row that
 * pushes the exit button to the right, all on the cream form colour.
 */
#include "uBarHelp.h"

#include "uVXColors.h"
#include "uVXForms.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Static, so the text can be had without building a window; the constructor copies it into Memo1
// once.
QString TFrmBarHelp::HelpText()
{
    return QStringLiteral(
        "1、打印条码时,输入前缀,号码从多少到多少(小到大),选择允许重复的个数,按“生成”生成条码,"
        "再按“预览”或“打印”。打印书标时选择“书标”和图书或期刊,输入编号范围(前缀同样适用)后生成。"
        "补打时在“补打”页选择条形码或书标,输入图书编号后回车,每回车一次补打一个。\n\n"
        "2、报表设计时，可以选择条码类型,设置条码的宽度和高度、标签的宽度和高度、每行个数、"
        "列间距、每页行数和行间距,右边显示一个标签的预览。\n\n"
        "3、其他报表修改方法：在项目表中修改各项目的内容、位置(左、上)、大小(宽、高)、字号和对齐"
        "(左、中、右),单位为毫米,修改后按“保存”。");
}

TFrmBarHelp::TFrmBarHelp(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmBarHelp"));
    setWindowTitle(QStringLiteral("报表帮助"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Read-only, so the shown help cannot be edited, though it can still be selected and copied.
    Memo1->setReadOnly(true);
    Memo1->setPlainText(HelpText());
    BtExit = new QPushButton(QStringLiteral("退出"), this);
    BtExit->setObjectName(QStringLiteral("BtExit"));
    setCancelButton(BtExit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtExit);
    // Given `this`, the vertical layout becomes the window's own layout: the memo takes the space
    // and the button row sits beneath it.
    auto* main = new QVBoxLayout(this);
    main->addWidget(Memo1);
    main->addLayout(buttons);
    resize(460, 320);
    SetWindowColour(this, clFormCream);
    ConnectGuarded(BtExit, &QPushButton::clicked, [this] { close(); });
}
