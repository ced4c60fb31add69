/*
 * Builds the modal dialog that asks for the business date at start-up, prefilled with
 * ComputerDate(). The date in the picker is stored whenever the dialog closes. Enter pressed in
 * the picker moves the focus to the confirm button instead of going further.
 */
#include "uSysDate.h"

#include "uPublic.h"
#include "uVXColors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSysDate::TFrmSysDate(QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmSysDate"));
    HelpTopic = THelpTopic::Start;
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(QStringLiteral("请确认业务日期："), Panel1);
    DTPDate = new TDatePicker(Panel1);
    DTPDate->setObjectName(QStringLiteral("DTPDate"));
    DTPDate->setCalendarPopup(true);
    DTPDate->setDisplayFormat(kDateFormat);
    DTPDate->setMinimumWidth(120);
    auto* row = new QHBoxLayout(Panel1);
    row->addWidget(Label1);
    row->addWidget(DTPDate);

    BitBtn1 = new QPushButton(QStringLiteral("确认"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();

    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addLayout(buttons);
    // SetFixedSize locks the dialog to its layout's size hint, so it cannot be resized.
    main->setSizeConstraint(QLayout::SetFixedSize);

    DTPDate->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmSysDate::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clFormCream);
    SetWindowColour(Panel1, clFormCream);
    setWindowTitle(QStringLiteral("业务日期"));
    DTPDate->setDate(ComputerDate());
    DTPDate->setFocus();
}

void TFrmSysDate::done(int result)
{
    // Stored before the base done runs, whichever way the dialog ends: accept, reject or the close
    // box.
    ConfirmedDate = DTPDate->date();
    TFrmBaseD::done(result);
}

bool TFrmSysDate::FormEventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the Enter, so neither the picker nor the dialog sees it; the focus
    // moves to 确认 instead.
    if (watched == DTPDate && IsEnterPress(event)) {
        BitBtn1->setFocus();
        return true;
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}

QDate ConfirmBusinessDate()
{
    TFrmSysDate dlg;
    // The result of exec is ignored. Esc or the close box still return the date picked, because
    // done stores it on every close.
    dlg.exec();
    return dlg.ConfirmedDate;
}
