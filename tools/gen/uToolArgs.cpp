#include "uToolArgs.h"

#include "uDMData.h"
#include "uSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TToolDbArgs::TToolDbArgs(QCommandLineParser& cli)
    : m_sqlite(QStringLiteral("sqlite"), QStringLiteral("SQLite database file."), QStringLiteral("file")),
      m_ini(QStringLiteral("ini"), QStringLiteral("Folder holding ConSQL.ini."), QStringLiteral("folder")),
      m_host(QStringLiteral("host"), QStringLiteral("PostgreSQL host."), QStringLiteral("host")),
      m_port(QStringLiteral("port"), QStringLiteral("PostgreSQL port."), QStringLiteral("port"), QStringLiteral("5432")),
      m_database(QStringLiteral("database"), QStringLiteral("PostgreSQL database."), QStringLiteral("name"), QStringLiteral("zerdo")),
      m_user(QStringLiteral("user"), QStringLiteral("PostgreSQL user."), QStringLiteral("user"), QStringLiteral("zerdo")),
      m_password(QStringLiteral("password"), QStringLiteral("PostgreSQL password (default: the built-in one)."),
                 QStringLiteral("password"))
{
    cli.addOptions({m_sqlite, m_ini, m_host, m_port, m_database, m_user, m_password});
}

bool TToolDbArgs::params(const QCommandLineParser& cli, TDbParams* p, QString* error) const
{
    if (cli.isSet(m_sqlite)) {
        p->engine = TDbEngine::SQLite;
        p->path = cli.value(m_sqlite);
        return true;
    }
    if (cli.isSet(m_ini)) {
        if (TDMData::ReadDbParams(cli.value(m_ini), p))
            return true;
        *error = QStringLiteral("no ConSQL.ini in %1").arg(cli.value(m_ini));
        return false;
    }
    if (cli.isSet(m_host)) {
        p->engine = TDbEngine::PostgreSQL;
        p->host = cli.value(m_host);
        p->port = cli.value(m_port).toInt();
        p->database = cli.value(m_database);
        p->user = cli.value(m_user);
        p->password = cli.isSet(m_password) ? cli.value(m_password) : TDMData::DefaultDbPassword();
        return true;
    }
    *error = QStringLiteral("name a database: --sqlite, --ini or --host");
    return false;
}

bool OpenOrCreateLibrary(TDbConnection& conn, const TDbParams& p, bool mustBeNew, QString* error)
{
    bool created = false;
    if (p.engine == TDbEngine::SQLite && !QFileInfo::exists(p.path)) {
        QDir().mkpath(QFileInfo(p.path).absolutePath());
        if (!conn.createSqlite(p.path, error))
            return false;
        created = true;
    } else if (!conn.open(p, error)) {
        return false;
    }
    const int version = TSchema::InstalledVersion(conn);
    if (version >= 0 && mustBeNew) {
        *error = QStringLiteral("the database already holds a library");
        return false;
    }
    if (version < 0) {
        try {
            TSchema::CreateDatabase(conn);
        } catch (const EDbError& e) {
            *error = e.message();
            conn.close();
            if (created)
                for (const char* suffix : {"", "-wal", "-shm"})
                    QFile::remove(p.path + QLatin1String(suffix));
            return false;
        }
    }
    conn.setColumnKinds(&TSchema::ColumnKind);
    return true;
}
