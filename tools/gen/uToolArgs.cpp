/*
 * Turns the tools' database options into connection parameters, opens or creates a library
 * database, and reads the process's CPU time. params takes the first of --sqlite, --ini and --host
 * that is set, so that order is the precedence among them. OpenOrCreateLibrary uses the filled
 * TDbParams, refuses a schema newer than the program's, and creates the schema only where none is
 * installed.
 */
#include "uToolArgs.h"

#include "uDMData.h"
#include "uSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ctime>

// Port, database and user have default values, so params reads them without checking whether they
// were given.
TToolDbArgs::TToolDbArgs(QCommandLineParser& cli)
    : m_sqlite(QStringLiteral("sqlite"), QStringLiteral("SQLite database file."), QStringLiteral("file")),
      m_ini(QStringLiteral("ini"), QStringLiteral("Folder holding ConSQL.ini."), QStringLiteral("folder")),
      m_host(QStringLiteral("host"), QStringLiteral("PostgreSQL host."), QStringLiteral("host")),
      m_port(QStringLiteral("port"), QStringLiteral("PostgreSQL port."), QStringLiteral("port"), QStringLiteral("5432")),
      m_database(QStringLiteral("database"), QStringLiteral("PostgreSQL database."), QStringLiteral("name"), QStringLiteral("zerdo")),
      m_user(QStringLiteral("user"), QStringLiteral("PostgreSQL user."), QStringLiteral("user"), QStringLiteral("zerdo")),
      m_passwordStdin(QStringLiteral("password-stdin"),
                      QStringLiteral("Read the PostgreSQL password from the first line of standard input "
                                     "(default: PGPASSWORD, else PostgreSQL's password file)."))
{
    cli.addOptions({m_sqlite, m_ini, m_host, m_port, m_database, m_user, m_passwordStdin});
}

bool TToolDbArgs::params(const QCommandLineParser& cli, TDbParams* p, QString* error, QIODevice* passwordInput) const
{
    // --sqlite wins: all other database options are then ignored.
    if (cli.isSet(m_sqlite)) {
        p->engine = TDbEngine::SQLite;
        p->path = cli.value(m_sqlite);
        return true;
    }
    if (cli.isSet(m_ini)) {
        QString warning;
        if (TDMData::ReadDbParams(cli.value(m_ini), p, &warning)) {
            // A settings file that others may read while it holds the password: said, as libpq
            // says it of its own password file, and read all the same.
            if (!warning.isEmpty())
                std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(warning));
            return true;
        }
        *error = QStringLiteral("no ConSQL.ini in %1").arg(cli.value(m_ini));
        return false;
    }
    if (cli.isSet(m_host)) {
        p->engine = TDbEngine::PostgreSQL;
        p->host = cli.value(m_host);
        p->port = cli.value(m_port).toInt();
        p->database = cli.value(m_database);
        p->user = cli.value(m_user);
        p->passwordSetting = QStringLiteral("标准输入的第一行（--password-stdin）");
        // Without --password-stdin the password is left as the caller set it.
        if (cli.isSet(m_passwordStdin)) {
            QFile in;
            // Callers may pass their own device; otherwise a QFile on stdin, living only for this
            // call, is read.
            if (!passwordInput) {
                in.open(stdin, QIODevice::ReadOnly);
                passwordInput = &in;
            }
            QByteArray line = passwordInput->readLine();
            // An empty read means standard input gave nothing. A line holding only a newline is
            // not empty and yields an empty password after the chop below.
            if (line.isEmpty()) {
                *error = QStringLiteral("--password-stdin: no password on standard input");
                return false;
            }
            // Strips trailing LF and CR, so both Unix and Windows line endings leave only the
            // password.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            p->password = QString::fromUtf8(line);
        }
        return true;
    }
    *error = QStringLiteral("name a database: --sqlite, --ini or --host");
    return false;
}

bool OpenOrCreateLibrary(TDbConnection& conn, const TDbParams& p, bool mustBeNew, QString* error)
{
    bool created = false;
    // A missing SQLite file is created along with any missing folders, and created records that
    // for the cleanup below.
    if (p.engine == TDbEngine::SQLite && !QFileInfo::exists(p.path)) {
        QDir().mkpath(QFileInfo(p.path).absolutePath());
        if (!conn.createSqlite(p.path, error))
            return false;
        created = true;
    } else if (!conn.open(p, error)) {
        return false;
    }
    const int version = TSchema::InstalledVersion(conn);
    if (version > TSchema::Version) {
        *error = QStringLiteral("the database has schema version %1, newer than this program's %2")
                     .arg(version)
                     .arg(TSchema::Version);
        conn.close();
        return false;
    }
    // The connection is left open on this refusal, unlike the version refusal above.
    if (version >= 0 && mustBeNew) {
        *error = QStringLiteral("the database already holds a library");
        return false;
    }
    // The code treats a negative version as no installed schema.
    if (version < 0) {
        try {
            TSchema::CreateDatabase(conn);
        } catch (const EDbError& e) {
            *error = e.message();
            conn.close();
            // Only a file made by this call is removed, together with its -wal and -shm
            // companions, so a later attempt starts from no file. An existing database is never
            // deleted.
            if (created)
                for (const char* suffix : {"", "-wal", "-shm"})
                    QFile::remove(p.path + QLatin1String(suffix));
            return false;
        }
    }
    TSchema::DescribeColumns(conn);
    return true;
}

double ProcessCpuSeconds()
{
    timespec ts{};
    // CPU time of all the process's threads. Example: 2 s and 500000000 ns give 2.5.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
