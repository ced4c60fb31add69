#pragma once

// The operator login: the dialog TFrmLogin and ExecuteLogin.

#include "uBaseD.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TDbConnection;

// The result of the last login dialog: the accepted UseCode, empty after Cancel. Closing the
// dialog by its close box leaves it as it was.
extern QString LoginUserCode;

class TFrmLogin : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmLogin(TDbConnection& conn, QWidget* parent = nullptr);

    void InitForm() override;

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* CmbId;
    QLineEdit* EditName;
    QLineEdit* EditPassword;
    QPushButton* BitBtn1;   // 确定
    QPushButton* BitBtn2;   // 取消
    // The stored password hash of the operator accepted (empty: none).
    QString AcceptedPassword;

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void CmbIdChange(int index);
    void BitBtn1Click();
    void BitBtn2Click();

    TDbConnection& m_conn;
};

// Shows the login dialog modally; returns the accepted operator code, empty when none. An
// accepted login puts the operator's stored password hash into *password, for the screen lock.
QString ExecuteLogin(QString* password = nullptr);

// SystemUser.UseName of an operator code; empty when there is no such operator.
QString ReadOperatorName(TDbConnection& conn, const QString& code);
