/*
 * A modal popup with one large text box and two buttons. 确定 accepts the dialog and 取消 rejects it,
 * so a caller should read Memo1's text back only after an Accepted result.
 */
#include "uBookMemo.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmBookMemo::TFrmBookMemo(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmBookMemo"));
    setWindowTitle(QStringLiteral("图书简介"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BtOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtOK->setObjectName(QStringLiteral("BtOK"));
    BtCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOK);
    buttons->addWidget(BtCancel);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Memo1);
    v->addLayout(buttons);
    resize(460, 320);
    connect(BtOK, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through BtCancelClick, which only rejects; Memo1 keeps what was typed, but the
    // result is Rejected.
    connect(BtCancel, &QPushButton::clicked, this, &TFrmBookMemo::BtCancelClick);
}

void TFrmBookMemo::BtCancelClick()
{
    reject();
}
