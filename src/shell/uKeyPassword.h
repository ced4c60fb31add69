#pragma once

// The screen lock: TFrmKeyPassword and LockSystem. Only the login password (or ending the
// program) leaves it.

#include "uSession.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmKeyPassword : public QDialog {
    Q_OBJECT
public:
    // Locks the screen of the session's operator: only the session's login password opens it.
    explicit TFrmKeyPassword(const TSession& session, QWidget* parent = nullptr);

    // Neither Esc, nor the close box, nor Alt+F4 leaves the lock.
    void reject() override;

    bool unlocked() const { return m_unlocked; }

    QLabel* Label1;
    QLineEdit* EditPass;
    QPushButton* BtOK;      // 重新进入
    QPushButton* BtExit;    // 退出系统

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BtOKClick();
    void BtExitClick();

    QString m_operatorName;
    QString m_password;
    bool m_unlocked = false;
    bool m_leaving = false;
};

// Locks the screen until the session's login password is given again. False when the operator
// chose to end the program instead (the program is then ending).
bool LockSystem(const TSession& session);
