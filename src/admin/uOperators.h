#pragma once

// Operators and their rights: the rules behind the operators-and-rights window, the operator
// dialog and the password change. Every change of several rows runs in one transaction; a
// refusal changes nothing and names its reason in the program's own words.

#include "uSeedData.h"

#include <QList>
#include <QString>

#include <array>

class TDbConnection;

inline const QString kSuperUserDuty = QStringLiteral("超级用户");
// The right that opens the operators-and-rights window.
inline constexpr int kOperatorRightId = 17;
// The rights that guard changes made in windows other than the main window's own entries: the
// class tree and the reader type editor are also opened as pickers, by operators who may only
// choose there.
inline constexpr int kBookClassRightId = 1;    // 图书类别: adding, renaming and deleting classes
inline constexpr int kReaderTypeRightId = 4;   // 读者类别: adding, changing and deleting reader types

using TRightFlags = std::array<bool, TSeedData::RightCount>;

struct TOperatorRow {
    QString code;
    QString name;
    QString duty;
};

// What the operator dialog asks to store. An empty password pair in an edit keeps the stored
// password; in an add it means no password.
struct TOperatorInput {
    QString code;
    QString name;
    QString duty;
    QString password;
    QString confirmation;
};

// A refusal: the message to show and the box the dialog puts the focus on.
struct TOperatorRefusal {
    enum TFocus { None, Code, Password };
    QString message;
    TFocus focus = None;
    bool refused() const { return !message.isEmpty(); }
};

class TOperators {
public:
    explicit TOperators(TDbConnection& conn) : m_conn(conn) {}

    // Every operator in code order.
    QList<TOperatorRow> List() const;
    // The rights of an operator by ModuleId; a right without a row is not held.
    TRightFlags LoadRights(const QString& code) const;
    // Whether the operator holds the right `moduleId`: only a granted row gives it, so no
    // operator (empty code), an unknown one or a right out of range holds nothing.
    bool HoldsRight(const QString& code, int moduleId) const;

    // The checks of the dialog, in the order it makes them; `originalCode` is empty for an add.
    TOperatorRefusal Check(const TOperatorInput& input, const QString& originalCode) const;
    // Adds an operator with every right row, none granted, in one transaction. Returns the
    // refusal; the stored code is the trimmed one.
    TOperatorRefusal Add(const TOperatorInput& input);
    // Changes an operator; a new code takes its rights rows along. (A session whose operator
    // this is follows with TSession::operatorChanged.)
    TOperatorRefusal Edit(const QString& originalCode, const TOperatorInput& input);
    // Deletes an operator and its rights. Refused ("此用户不能删除！") for the operator logged
    // in (`operatorCode`), the administrator and the last super user holding the operators right.
    TOperatorRefusal Delete(const QString& code, const QString& operatorCode);
    // Replaces the rights of an operator with `flags`. Refused when it would take the
    // operators right from the last super user holding it.
    TOperatorRefusal Grant(const QString& code, const TRightFlags& flags);

    // The logged-in operator's password change: false when `oldPassword` does not open the
    // account. On success *stored holds the new stored password, for the screen lock of the
    // session to take at once.
    bool ChangePassword(const QString& code, const QString& oldPassword, const QString& newPassword,
                        QString* stored = nullptr);

private:
    // How many super users other than `except` hold the operators right.
    int otherSuperUsersWithRight(const QString& except) const;
    bool holdsOperatorRight(const QString& code) const;
    QString dutyOf(const QString& code) const;

    TDbConnection& m_conn;
};
