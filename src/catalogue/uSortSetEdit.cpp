/*
 * A two-field dialog for one class. FormShow copies SortCodeText and SortNameText into the boxes.
 * OK stores the typed texts back, trimmed, once each fits its Type column, then accepts. Cancel
 * rejects and leaves the fields as the caller set them.
 */
#include "uSortSetEdit.h"

#include "uVXColors.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSortSetEdit::TFrmSortSetEdit(QWidget* parent)
    : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmSortSetEdit"));
    setEnterMovesOn(true);
    setWindowTitle(QStringLiteral("图书类目"));
    HelpTopic = THelpTopic::Classes;

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    EditCode = new QLineEdit(Panel1);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    EditName = new QLineEdit(Panel1);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMinimumWidth(260);
    auto* form = new QFormLayout(Panel1);
    form->addRow(QStringLiteral("类目分类号："), EditCode);
    form->addRow(QStringLiteral("类目名称："), EditName);

    QHBoxLayout* buttons = NewOkCancelRow(&BtOk, &BtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addLayout(buttons);

    setTabOrder(EditCode, EditName);
    setTabOrder(EditName, BtOk);
    setTabOrder(BtOk, BtCancel);
    AttachKeyHandler(EditCode);
    AttachKeyHandler(EditName);
    ConnectGuarded(BtOk, &QPushButton::clicked, &TFrmSortSetEdit::BtOkClick);
    ConnectGuarded(BtCancel, &QPushButton::clicked, &TFrmSortSetEdit::BtCancelClick);
}

void TFrmSortSetEdit::FormShow()
{
    TFrmBaseD::FormShow();
    SetWindowColour(this, clEditBlue);
    SetWindowColour(Panel1, clEditBlue);
    EditCode->setText(SortCodeText);
    EditName->setText(SortNameText);
    EditCode->setFocus();
}

// Pairs each box with the Type column it is saved to, so CheckColumnWidths can refuse a text
// longer than its column.
QList<TFrmBaseD::TColumnBox> TFrmSortSetEdit::ColumnBoxes() const
{
    return {{EditCode, QStringLiteral("Type"), QStringLiteral("SortCode")},
            {EditName, QStringLiteral("Type"), QStringLiteral("SortName")}};
}

void TFrmSortSetEdit::BtOkClick()
{
    // When a width is refused, the dialog stays open and the fields keep the caller's values.
    if (!CheckColumnWidths())
        return;
    // Trimmed, so a class number made only of blanks comes back empty.
    SortCodeText = EditCode->text().trimmed();
    SortNameText = EditName->text().trimmed();
    accept();
}

void TFrmSortSetEdit::BtCancelClick()
{
    reject();
}
