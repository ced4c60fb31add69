/*
 * Implements operator login against SystemUser. InitForm fills the code box with every UseCode,
 * and choosing a code shows its UseName. BitBtn1Click checks the typed password against the stored
 * one before setting LoginUserCode and AcceptedPassword. ExecuteLogin runs the dialog modally on
 * the shared connection and returns the global code. ReadOperatorName looks up a name outside the
 * dialog.
 */
#include "uLogin.h"

#include "uDMData.h"
#include "uMessages.h"
#include "uPasswords.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Set only by an accepted login and cleared only by Cancel.
QString LoginUserCode;

TFrmLogin::TFrmLogin(TDbConnection& conn, QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_conn(conn)
{
    setObjectName(QStringLiteral("FrmLogin"));
    HelpTopic = THelpTopic::Start;
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("用户编号："), Panel1);
    Label2 = new QLabel(QStringLiteral("用户名称："), Panel1);
    Label3 = new QLabel(QStringLiteral("用户密码:"), Panel1);
    CmbId = new QComboBox(Panel1);
    CmbId->setObjectName(QStringLiteral("CmbId"));
    CmbId->setEditable(false);
    CmbId->setMinimumWidth(160);
    EditName = new QLineEdit(Panel1);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditPassword = new QLineEdit(Panel1);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    auto* grid = new QGridLayout(Panel1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(CmbId, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(EditName, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(EditPassword, 2, 1);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(CmbId, EditName);
    setTabOrder(EditName, EditPassword);
    setTabOrder(EditPassword, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setCancelButton(BitBtn2);
    // The three input boxes pass their events through FormEventFilter, which handles Enter.
    for (QWidget* w : {static_cast<QWidget*>(CmbId), static_cast<QWidget*>(EditName),
                       static_cast<QWidget*>(EditPassword)})
        w->installEventFilter(this);

    ConnectGuarded(CmbId, &QComboBox::currentIndexChanged, &TFrmLogin::CmbIdChange);
    ConnectGuarded(BitBtn1, &QPushButton::clicked, &TFrmLogin::BitBtn1Click);
    ConnectGuarded(BitBtn2, &QPushButton::clicked, &TFrmLogin::BitBtn2Click);
}

void TFrmLogin::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(Panel1, clFormCream);
    setWindowTitle(QStringLiteral("用户登陆"));

    // The operator list is read whole on every show; no code is chosen in advance.
    const QSignalBlocker block(CmbId);
    CmbId->clear();
    EditName->clear();
    try {
        auto q = m_conn.exec(QStringLiteral("SELECT UseCode FROM SystemUser"));
        while (q.next())
            CmbId->addItem(q.value(0).toString());
    } catch (const EDbError& e) {
        // A failed read is shown and leaves the list as far as it was filled, possibly empty.
        ShowError(e.message());
    }
    // No code is preselected, so the operator must pick one.
    CmbId->setCurrentIndex(-1);
    CmbId->setFocus();
}

void TFrmLogin::CmbIdChange(int index)
{
    // Index -1 comes from an emptied or deselected box and is ignored.
    if (index < 0)
        return;
    try {
        auto q = m_conn.exec(QStringLiteral("SELECT UseName FROM SystemUser WHERE UseCode = ?"),
                                  QVariantList{CmbId->itemText(index)});
        // With no matching row, the name box keeps what it showed before.
        if (q.next())
            EditName->setText(q.value(0).toString());
    } catch (const EDbError& e) {
        ShowError(e.message());
    }
}

void TFrmLogin::BitBtn1Click()
{
    // With no code chosen, the button does nothing.
    if (CmbId->currentIndex() < 0 || CmbId->currentText().isEmpty())
        return;
    const QString code = CmbId->currentText().trimmed();
    bool found = false;
    QString acceptedCode;
    QString stored;
    try {
        auto q = m_conn.exec(QStringLiteral("SELECT UseCode, Passwords FROM SystemUser WHERE UseCode = ?"), QVariantList{code});
        if (q.next()) {
            found = true;
            // The code is kept as stored in the table, not as typed.
            acceptedCode = q.value(0).toString();
            stored = q.value(1).toString();
        }
    } catch (const EDbError& e) {
        ShowError(e.message());
        return;
    }
    // An unknown code and a wrong password get the same message, and the dialog stays open.
    if (!found || !PasswordMatches(EditPassword->text(), stored)) {
        ShowPlain(QStringLiteral("输入错误，请重新输入!"));
        EditPassword->setFocus();
        return;
    }
    LoginUserCode = acceptedCode;
    // An operator without a password yields an empty AcceptedPassword.
    AcceptedPassword = IsNoPassword(stored) ? QString() : stored;
    accept();
}

void TFrmLogin::BitBtn2Click()
{
    // Cleared before closing, so ExecuteLogin returns an empty code after Cancel.
    LoginUserCode.clear();
    close();
}

bool TFrmLogin::FormEventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on: from the code and the name to the next box, from the password to 确定.
    if (IsEnterPress(event)) {
        if (watched == EditPassword)
            BitBtn1->setFocus();
        else
            focusNextChild();
        return true;
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}

QString ExecuteLogin(QString* password)
{
    TFrmLogin dlg(Db());
    // The password is written only for an accepted login and only when a pointer is given.
    if (dlg.exec() == QDialog::Accepted && password)
        *password = dlg.AcceptedPassword;
    // The global itself is returned, so after the close box it still holds the code of any earlier
    // login.
    return LoginUserCode;
}

QString ReadOperatorName(TDbConnection& conn, const QString& code)
{
    auto q = conn.exec(QStringLiteral("SELECT UseName FROM SystemUser WHERE UseCode = ?"), QVariantList{code});
    // The name from the first matching row; empty when there is none.
    return q.next() ? q.value(0).toString() : QString();
}
