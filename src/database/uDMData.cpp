#include "uDMData.h"

#include "uDbLog.h"
#include "uDbMaintenance.h"
#include "uIniFile.h"
#include "uOrderKeys.h"
#include "uSchema.h"

#include <QDir>
#include <QFileInfo>

QString DBPath;
TDMData* DMData = nullptr;

TDbConnection& Db()
{
    Q_ASSERT(DMData);
    return DMData->ADOConnection1;
}

namespace {
// The warning about a settings file that holds a server's password while others have access
// to it.
QString openSettingsWarning(const QString& iniPath)
{
    return QStringLiteral("设置文件 %1 中有数据库服务器的密码，而本人以外的用户也可以访问这个文件。"
                          "请将它的权限改为只有本人可读写（chmod 600 %1）。")
        .arg(QDir::toNativeSeparators(iniPath));
}
} // namespace

bool TDMData::ReadDbParams(const QString& programFolder, TDbParams* params, QString* warning)
{
    const QString iniPath = QDir(programFolder).filePath(QStringLiteral("ConSQL.ini"));
    if (warning)
        warning->clear();
    TIniFile ini;
    if (!QFileInfo::exists(iniPath) || !ini.load(iniPath))
        return false;
    const QString section = QStringLiteral("Server");
    TDbParams p;
    const QString host = ini.value(section, QStringLiteral("Host")).trimmed();
    if (!host.isEmpty()) {
        p.engine = TDbEngine::PostgreSQL;
        p.host = host;
        p.port = ini.value(section, QStringLiteral("Port"), QStringLiteral("5432")).trimmed().toInt();
        if (p.port <= 0)
            p.port = 5432;
        p.database = ini.value(section, QStringLiteral("Database"), QStringLiteral("zerdo")).trimmed();
        p.user = ini.value(section, QStringLiteral("User"), QStringLiteral("zerdo")).trimmed();
        p.password = ini.value(section, QStringLiteral("Password"));
        p.passwordSetting = QStringLiteral("ConSQL.ini 中 [Server] 节的 Password");
        if (warning && !p.password.isEmpty() && FileOpenToOthers(iniPath))
            *warning = openSettingsWarning(iniPath);
    } else {
        // Only a network path moves the database; anything else is the local default.
        const QString path = ini.value(section, QStringLiteral("Path"));
        p.engine = TDbEngine::SQLite;
        p.path = path.startsWith(QStringLiteral("\\\\"))
                     ? path
                     : QDir(programFolder).filePath(QStringLiteral("Data/zerdo.dat"));
    }
    *params = p;
    return true;
}

bool TDMData::DataModuleCreate(const QString& programFolder, QString* error, QString* warning,
                               const TUpgradeProgress& upgradeProgress)
{
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    TDbParams params;
    if (!ReadDbParams(programFolder, &params, warning))
        return refuse(QStringLiteral("系统无法找到配置文件！"));
    DBPath = params.engine == TDbEngine::SQLite
                 ? params.path
                 : QStringLiteral("postgresql://%1:%2/%3").arg(params.host).arg(params.port).arg(params.database);
    if (ADOConnection1.isOpen())
        ADOConnection1.close();
    // A restore, backup or upgrade killed half-way left its copy of the library beside the file
    // or in the backup folder.
    if (params.engine == TDbEngine::SQLite && !params.path.startsWith(QStringLiteral("\\\\")))
        RemoveCopyLeftovers(params.path, QDir(programFolder).filePath(QStringLiteral("Backup")));
    QString openError;
    const int version = ADOConnection1.open(params, &openError) ? TSchema::InstalledVersion(ADOConnection1) : -1;
    if (version < 0) {
        const bool noPassword = ADOConnection1.passwordMissing();
        ADOConnection1.close();
        if (noPassword)
            return refuse(QStringLiteral("连接失败,请重新设置数据连接！\n") + openError);
        return refuse(QStringLiteral("连接失败,请重新设置数据连接！"));
    }
    // A newer program may have changed the tables in ways this one would break.
    if (version > TSchema::Version) {
        ADOConnection1.close();
        return refuse(QStringLiteral("数据库版本高于本程序,请升级程序!"));
    }
    // A library of an earlier version is brought up to date before anything reads it.
    if (version < TSchema::Version) {
        QString upgradeError;
        if (!UpgradeLibrary(ADOConnection1, nullptr, &upgradeError, upgradeProgress)) {
            ADOConnection1.close();
            return refuse(upgradeError);
        }
    }
    // The order of names and titles made by another version of the collator (the library was
    // last opened by a program with another ICU) is made again by this one. A library that
    // cannot be written keeps its order; the lists still work.
    try {
        if (TOrderKeys::Refresh(ADOConnection1))
            qCInfo(lcDb).noquote() << QStringLiteral("reading order made again for collator %1").arg(ReadingOrderVersion());
    } catch (const EDbError& e) {
        qCWarning(lcDb).noquote() << QStringLiteral("reading order not made again: %1").arg(e.message());
    }
    TSchema::DescribeColumns(ADOConnection1);
    return true;
}

void TDMData::DataModuleDestroy()
{
    ADOConnection1.close();
}

bool TDMData::IsSharedDatabase() const
{
    return ADOConnection1.engine() == TDbEngine::PostgreSQL || DBPath.startsWith(QStringLiteral("\\\\"));
}
