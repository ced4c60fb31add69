/*
 * Stores operators in SystemUser and their rights in UserModule, one row per right id for each
 * operator, all through the connection given to TOperators. Check validates dialog input in a
 * fixed order, and Add and Edit run it before writing; Delete and Grant make their own checks.
 * Every write of several rows runs inside a TTransaction that is committed only at its end. Check,
 * Delete and Grant share one rule through dutyOf, holdsOperatorRight and otherSuperUsersWithRight:
 * the last super user holding the operators right must keep it.
 */
#include "uOperators.h"

#include "uDbEngine.h"
#include "uPasswords.h"
#include "uPublic.h"

namespace {
const QString kIncomplete = QStringLiteral("用户数据不完整，请重新输入");
const QString kMismatch = QStringLiteral("密码不一致，请重新输入");
const QString kTaken = QStringLiteral("用户编码重复，请重新输入");
const QString kNoDelete = QStringLiteral("此用户不能删除！");
const QString kLastSuper = QStringLiteral("不能取消最后一个超级用户的操作员权限！");

const QString kInsertRight = QStringLiteral("INSERT INTO UserModule (Usecode, ModuleId, Ifcheck) VALUES (?, ?, ?)");

// Prepares the insert once and runs it for each id from 0 to RightCount - 1, so the operator ends
// with exactly one row per right. Add passes all false; Grant passes the chosen flags after
// deleting the old rows.
void insertRights(TDbConnection& conn, const QString& code, const TRightFlags& flags)
{
    QSqlQuery q = conn.prepare(kInsertRight);
    for (int id = 0; id < TSeedData::RightCount; ++id)
        conn.execPrepared(q, {code, id, flags[static_cast<size_t>(id)]});
}
} // namespace

QList<TOperatorRow> TOperators::List() const
{
    QList<TOperatorRow> rows;
    auto q = m_conn.exec(QStringLiteral("SELECT UseCode, UseName, Duty FROM SystemUser ORDER BY UseCode"));
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

TRightFlags TOperators::LoadRights(const QString& code) const
{
    // Value-initialised, so every right starts as not held; rows whose id falls outside the array
    // are skipped rather than indexed.
    TRightFlags flags{};
    auto q = m_conn.exec(QStringLiteral("SELECT ModuleId, Ifcheck FROM UserModule WHERE Usecode = ?"), {code});
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (id >= 0 && id < TSeedData::RightCount)
            flags[static_cast<size_t>(id)] = TDbConnection::toBool(q.value(1));
    }
    return flags;
}

bool TOperators::HoldsRight(const QString& code, int moduleId) const
{
    // The range test comes first because the array index below is not checked.
    if (code.isEmpty() || moduleId < 0 || moduleId >= TSeedData::RightCount)
        return false;
    return LoadRights(code)[static_cast<size_t>(moduleId)];
}

QString TOperators::dutyOf(const QString& code) const
{
    return m_conn.scalar(QStringLiteral("SELECT Duty FROM SystemUser WHERE UseCode = ?"), {code}).toString();
}

bool TOperators::holdsOperatorRight(const QString& code) const
{
    return LoadRights(code)[kOperatorRightId];
}

// Zero means `except` is the only super user with a granted operators-right row, which is what
// every last-super-user refusal tests for.
int TOperators::otherSuperUsersWithRight(const QString& except) const
{
    return m_conn
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SystemUser u JOIN UserModule m ON m.Usecode = u.UseCode "
                               "WHERE u.Duty = ? AND u.UseCode <> ? AND m.ModuleId = ? AND m.Ifcheck = ?"),
                {kSuperUserDuty, except, kOperatorRightId, true})
        .toInt();
}

TOperatorRefusal TOperators::Check(const TOperatorInput& input, const QString& originalCode) const
{
    const QString code = input.code.trimmed();
    // An incomplete entry is refused before the passwords are compared, and both of these refusals
    // put the focus on the password box.
    if (code.isEmpty() || input.name.trimmed().isEmpty() || input.duty.trimmed().isEmpty())
        return {kIncomplete, TOperatorRefusal::Password};
    if (input.password != input.confirmation)
        return {kMismatch, TOperatorRefusal::Password};
    // Codes compare in any case, as the unique index does: "zhang" and "ZHANG" are one operator.
    const bool sameOperator = !originalCode.isEmpty() && code.compare(originalCode, Qt::CaseInsensitive) == 0;
    if (!sameOperator
        && m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM SystemUser WHERE UseCode = ?"), {code}).toInt() > 0)
        return {kTaken, TOperatorRefusal::Code};
    // Applies only to an edit that moves a super user to another duty. Example: super users A and
    // B both hold right 17. Demoting A is allowed, because the count for A is 1. After that, B can
    // no longer be demoted.
    if (!originalCode.isEmpty() && input.duty.trimmed() != kSuperUserDuty && dutyOf(originalCode) == kSuperUserDuty
        && holdsOperatorRight(originalCode) && otherSuperUsersWithRight(originalCode) == 0)
        return {kLastSuper, TOperatorRefusal::None};
    return {};
}

TOperatorRefusal TOperators::Add(const TOperatorInput& input)
{
    if (TOperatorRefusal r = Check(input, {}); r.refused())
        return r;
    const QString code = input.code.trimmed();
    TTransaction tx(m_conn);
    m_conn.exec(QStringLiteral("INSERT INTO SystemUser (UseCode, UseName, Duty, Passwords) VALUES (?, ?, ?, ?)"),
                {code, input.name.trimmed(), input.duty.trimmed(), HashPassword(input.password)});
    insertRights(m_conn, code, TRightFlags{});
    tx.commit();
    return {};
}

TOperatorRefusal TOperators::Edit(const QString& originalCode, const TOperatorInput& input)
{
    if (TOperatorRefusal r = Check(input, originalCode); r.refused())
        return r;
    const QString code = input.code.trimmed();
    const QString name = input.name.trimmed();
    TTransaction tx(m_conn);
    // An empty password pair keeps the stored hash by leaving Passwords out of the update.
    if (input.password.isEmpty() && input.confirmation.isEmpty())
        m_conn.exec(QStringLiteral("UPDATE SystemUser SET UseCode = ?, UseName = ?, Duty = ? WHERE UseCode = ?"),
                    {code, name, input.duty.trimmed(), originalCode});
    else
        m_conn.exec(
            QStringLiteral("UPDATE SystemUser SET UseCode = ?, UseName = ?, Duty = ?, Passwords = ? WHERE UseCode = ?"),
            {code, name, input.duty.trimmed(), HashPassword(input.password), originalCode});
    // The rights rows follow a changed code inside the same transaction; the test here is exact,
    // so a change of case alone also moves them.
    if (code != originalCode)
        m_conn.exec(QStringLiteral("UPDATE UserModule SET Usecode = ? WHERE Usecode = ?"), {code, originalCode});
    tx.commit();
    return {};
}

TOperatorRefusal TOperators::Delete(const QString& code, const QString& operatorCode)
{
    const QString duty = dutyOf(code);
    // The administrator is protected only while it still has the super user duty.
    const bool admin = duty == kSuperUserDuty && code == TSeedData::AdminCode();
    const bool self = code.compare(operatorCode, Qt::CaseInsensitive) == 0;
    const bool lastSuper = duty == kSuperUserDuty && holdsOperatorRight(code) && otherSuperUsersWithRight(code) == 0;
    if (admin || self || lastSuper)
        return {kNoDelete, TOperatorRefusal::None};
    TTransaction tx(m_conn);
    // Rights rows are removed first, then the operator row, within the one transaction.
    m_conn.exec(QStringLiteral("DELETE FROM UserModule WHERE Usecode = ?"), {code});
    m_conn.exec(QStringLiteral("DELETE FROM SystemUser WHERE UseCode = ?"), {code});
    tx.commit();
    return {};
}

TOperatorRefusal TOperators::Grant(const QString& code, const TRightFlags& flags)
{
    // Refused only when the new flags drop the operators right from a super user who holds it and
    // no other super user does; any other set of flags replaces the old rows.
    if (!flags[kOperatorRightId] && dutyOf(code) == kSuperUserDuty && holdsOperatorRight(code)
        && otherSuperUsersWithRight(code) == 0)
        return {kLastSuper, TOperatorRefusal::None};
    TTransaction tx(m_conn);
    m_conn.exec(QStringLiteral("DELETE FROM UserModule WHERE Usecode = ?"), {code});
    insertRights(m_conn, code, flags);
    tx.commit();
    return {};
}

bool TOperators::ChangePassword(const QString& code, const QString& oldPassword, const QString& newPassword,
                                QString* stored)
{
    // A missing operator and a wrong old password both give false and change nothing; the new hash
    // is written with a single update, outside any transaction.
    auto q = m_conn.exec(QStringLiteral("SELECT Passwords FROM SystemUser WHERE UseCode = ?"), {code});
    if (!q.next() || !PasswordMatches(oldPassword, q.value(0).toString()))
        return false;
    const QString hash = HashPassword(newPassword);
    m_conn.exec(QStringLiteral("UPDATE SystemUser SET Passwords = ? WHERE UseCode = ?"), {hash, code});
    if (stored)
        *stored = hash;
    return true;
}
