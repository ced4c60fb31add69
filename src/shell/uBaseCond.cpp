/*
 * Builds the condition dialog: a prompt, a cream panel for a descendant's controls and the confirm
 * and cancel row. Confirming checks the text of every box in the dialog, then rebuilds Condition
 * through BuildCondition, and accepts only when that returns true without an abort. Cancel, Esc or
 * the close button reject it.
 */
#include "uBaseCond.h"

#include "uPublic.h"
#include "uVXColors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmBaseCond::TFrmBaseCond(QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmBaseCond"));
    setWindowTitle(QStringLiteral("查询条件"));

    Label1 = new QLabel(QStringLiteral("请输入查询条件(空格为所有):"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);

    BtConfirm = new QPushButton(QStringLiteral("确定"), this);
    BtConfirm->setObjectName(QStringLiteral("BtConfirm"));
    BtCancel = new QPushButton(QStringLiteral("取消"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtConfirm);
    buttons->addWidget(BtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);

    // Esc that reaches the dialog itself presses 取消, giving the Rejected result.
    setCancelButton(BtCancel);
    ConnectGuarded(BtConfirm, &QPushButton::clicked, &TFrmBaseCond::BtConfirmClick);
    ConnectGuarded(BtCancel, &QPushButton::clicked, &TFrmBaseCond::BtCancelClick);
}

void TFrmBaseCond::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clFormCream);
    SetWindowColour(Panel1, clFormCream);
}

bool TFrmBaseCond::FormKeyDown(QKeyEvent* event)
{
    // The base takes F1 and Esc first; a plain Enter then always moves on, even without
    // setEnterMovesOn.
    if (TFrmBaseD::FormKeyDown(event))
        return true;
    if (!IsPlainEnter(event))
        return false;
    focusNextChild();
    return true;
}

bool TFrmBaseCond::BuildCondition()
{
    // Reset first so a dialog confirmed again never carries the previous condition.
    Condition = TSqlCondition();
    return true;
}

void TFrmBaseCond::BtConfirmClick()
{
    if (!CheckInputText(this))
        return;
    try {
        // An Abort() in a descendant's BuildCondition keeps the dialog open silently, like false;
        // other errors reach the guard.
        if (!BuildCondition())
            return;
    } catch (const EAbort&) {
        return;
    }
    accept();
}

void TFrmBaseCond::BtCancelClick()
{
    reject();
}
