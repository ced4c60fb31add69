/*
 * Shared routines: the message and log line for a rolled-back save, dates as yyyy-MM-dd text, a
 * computer date that tests can fix, and ending the run through an action that tests can replace.
 * g_fixedToday and g_terminate hold the test overrides.
 */
#include "uPublic.h"

#include "uAppLocale.h"
#include "uDbEngine.h"
#include "uDbLog.h"

#include <QCoreApplication>

namespace {
QDate g_fixedToday;
std::function<void()> g_terminate;
} // namespace

QString SaveFailedMessage(const std::exception& error)
{
    // Only an EDbError carries a kind. Any other exception counts as Other, shows no cause and
    // logs its what() text.
    const auto* db = dynamic_cast<const EDbError*>(&error);
    const TDbErrorKind kind = db ? db->kind() : TDbErrorKind::Other;
    QString cause;
    const char* kindName = "other";
    switch (kind) {
    case TDbErrorKind::Busy:
        cause = QStringLiteral("数据库正忙,请稍后再试。");
        kindName = "busy";
        break;
    case TDbErrorKind::ReadOnly:
        cause = QStringLiteral("数据库为只读,不能写入。");
        kindName = "read-only";
        break;
    case TDbErrorKind::DiskFull:
        cause = QStringLiteral("磁盘已满,请清理磁盘空间后再试。");
        kindName = "disk full";
        break;
    case TDbErrorKind::ConnectionLost:
        cause = QStringLiteral("与数据库的连接已断开。");
        kindName = "connection lost";
        break;
    // Only an EDbError yields this kind, so db is non-null below.
    case TDbErrorKind::BadText:
        // Refused before anything ran: our own message, never the engine's.
        cause = db->message();
        kindName = "text refused";
        break;
    case TDbErrorKind::Other:
        break;
    }
    // The engine's first line only: PostgreSQL adds detail lines that may quote the values of
    // a key.
    const QString text = db ? db->message() : QString::fromUtf8(error.what());
    const QString firstLine = text.section(u'\n', 0, 0).trimmed();
    // Produces, for example, "save rolled back: busy [code] first line | statement: …", where the
    // code and statement parts appear only when the error has them.
    QString line = QStringLiteral("save rolled back: ") + QLatin1StringView(kindName);
    if (db && !db->nativeCode().isEmpty())
        line += QStringLiteral(" [%1]").arg(db->nativeCode());
    line += u' ' + firstLine;
    if (db && !db->statement().isEmpty())
        line += QStringLiteral(" | statement: ") + db->statement().simplified();
    qCWarning(lcDb).noquote() << line;

    QString message = QStringLiteral("存盘失败！");
    if (!cause.isEmpty())
        message += u'\n' + cause;
    return message;
}

QString DateText(const QDate& date)
{
    return date.isValid() ? date.toString(kDateFormat) : QString();
}

void SetupDateFormat()
{
    UseChineseLocale();
}

QDate ComputerDate()
{
    // A default-constructed, invalid date falls back to the clock.
    return g_fixedToday.isValid() ? g_fixedToday : QDate::currentDate();
}

void SetComputerDate(const QDate& date)
{
    g_fixedToday = date;
}

void TerminateApplication(int exitCode)
{
    // A set action replaces the exit entirely; exitCode is not passed to it.
    if (g_terminate)
        g_terminate();
    else
        QCoreApplication::exit(exitCode);
}

void SetTerminateAction(std::function<void()> action)
{
    g_terminate = std::move(action);
}

void Abort()
{
    throw EAbort();
}

