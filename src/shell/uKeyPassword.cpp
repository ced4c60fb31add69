/*
 * Implements the screen lock dialog. It copies the operator name and the login password from the
 * session. m_leaving gates every way out: reject and closeEvent do nothing until BtOKClick accepts
 * the right password or BtExitClick ends the program. LockSystem runs the dialog modally and
 * reports m_unlocked.
 */
#include "uKeyPassword.h"

#include "uBaseD.h"
#include "uMessages.h"
#include "uPasswords.h"
#include "uPublic.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Only a title bar is asked for, with no close or system buttons.
TFrmKeyPassword::TFrmKeyPassword(const TSession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_operatorName(session.operatorName)
    , m_password(session.loginPassword)
{
    setObjectName(QStringLiteral("FrmKeyPassword"));
    ApplyFormLook(this);
    Label1 = new QLabel(QStringLiteral("密码:"), this);
    EditPass = new QLineEdit(this);
    EditPass->setObjectName(QStringLiteral("EditPass"));
    EditPass->setEchoMode(QLineEdit::Password);
    EditPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    EditPass->setMinimumWidth(180);
    BtOK = new QPushButton(QStringLiteral("重新进入"), this);
    BtOK->setObjectName(QStringLiteral("BtOK"));
    BtOK->setDefault(true);
    BtExit = new QPushButton(QStringLiteral("退出系统"), this);
    BtExit->setObjectName(QStringLiteral("BtExit"));

    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(EditPass);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOK);
    buttons->addWidget(BtExit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtOK, &QPushButton::clicked, this, &TFrmKeyPassword::BtOKClick);
    connect(BtExit, &QPushButton::clicked, this, &TFrmKeyPassword::BtExitClick);
}

void TFrmKeyPassword::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The title is set each time the lock is shown.
    setWindowTitle(QStringLiteral("本系统已被  [") + m_operatorName + QStringLiteral("]  挂起"));
    EditPass->setFocus();
}

void TFrmKeyPassword::reject()
{
    // Calls to reject() are ignored while the lock holds.
    if (m_leaving)
        QDialog::reject();
}

void TFrmKeyPassword::closeEvent(QCloseEvent* event)
{
    if (m_leaving)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TFrmKeyPassword::keyPressEvent(QKeyEvent* event)
{
    // Esc is swallowed here before QDialog's own key handling could turn it into reject().
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmKeyPassword::BtOKClick()
{
    // A wrong password clears the box and keeps the lock; failed tries are not counted.
    if (PasswordMatches(EditPass->text(), m_password)) {
        m_unlocked = true;
        // m_leaving is set before accept() so that the dialog can actually close.
        m_leaving = true;
        accept();
        return;
    }
    ShowInfo(QStringLiteral("密码不对，请重新输入！"));
    EditPass->clear();
    EditPass->setFocus();
}

void TFrmKeyPassword::BtExitClick()
{
    m_leaving = true;
    // done() is called directly because the overridden reject() would refuse. The dialog closes
    // before TerminateApplication runs.
    QDialog::done(QDialog::Rejected);
    TerminateApplication();
}

bool LockSystem(const TSession& session)
{
    TFrmKeyPassword dlg(session);
    dlg.exec();
    // This is also false after BtExitClick, since m_unlocked stays false there.
    return dlg.unlocked();
}
