/*
 * Builds the password dialog for the logged-in operator and checks it on OK. The two new entries
 * must match before the old password is tried through TOperators, and only a successful change
 * accepts the dialog. Enter in a box moves the focus down the three boxes and then to OK, instead
 * of pressing a button.
 */
#include "uChangePassword.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uMessages.h"
#include "uOperators.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmChangePassword::TFrmChangePassword(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmChangePassword"));
    HelpTopic = THelpTopic::Rights;
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(Panel1);
    const QString labels[] = {QStringLiteral("旧密码:"), QStringLiteral("新密码:"), QStringLiteral("确认密码:")};
    QLineEdit** boxes[] = {&EditOld, &EditNew, &EditNew1};
    const char* names[] = {"EditOld", "EditNew", "EditNew1"};
    for (int i = 0; i < 3; ++i) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(names[i]));
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        e->setMinimumWidth(180);
        // Sends the boxes' events through this dialog's filter, where Enter is handled.
        e->installEventFilter(this);
        grid->addWidget(new QLabel(labels[i], Panel1), i, 0);
        grid->addWidget(e, i, 1);
        *boxes[i] = e;
    }
    QHBoxLayout* buttons = NewOkCancelRow(&BtOk, &BtCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    ConnectGuarded(BtOk, &QPushButton::clicked, &TFrmChangePassword::BtOkClick);
    ConnectGuarded(BtCancel, &QPushButton::clicked, [this] { close(); });
}

void TFrmChangePassword::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("更改口令"));
    SetWindowColour(this, clFormCream);
    SetWindowColour(Panel1, clFormCream);
    EditOld->setFocus();
}

void TFrmChangePassword::BtOkClick()
{
    // Checked first, so no database call is made when the new entries disagree.
    if (EditNew->text() != EditNew1->text()) {
        ShowPlain(QStringLiteral("两次输入密码不一致，请重新输入!"));
        EditNew->setFocus();
        return;
    }
    // ChangePassword receives the address of the session's login password; a false result is
    // reported as a wrong old password.
    if (!TOperators(Db()).ChangePassword(AppSession().operatorCode, EditOld->text(), EditNew->text(),
                                          &AppSession().loginPassword)) {
        ShowPlain(QStringLiteral("旧密码输入错误，请重新输入!"));
        EditOld->setFocus();
        return;
    }
    accept();
}

bool TFrmChangePassword::FormEventFilter(QObject* watched, QEvent* event)
{
    if (IsEnterPress(event)) {
        // Enter in the last box only moves the focus to OK, so confirming takes a separate press
        // of OK.
        if (watched == EditNew1)
            BtOk->setFocus();
        else
            focusNextChild();
        // Returning true consumes Enter, so it goes no further than this filter.
        return true;
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}
