#pragma once

// The data module: owns the one database connection of a run, located through ConSQL.ini
// beside the program.

#include "uDbEngine.h"
#include "uSchema.h"

#include <QString>

// Full path (SQLite) or address (PostgreSQL) of the database in use.
extern QString DBPath;

class TDMData {
public:
    TDMData() = default;
    ~TDMData() { DataModuleDestroy(); }

    // Locates the database from programFolder/ConSQL.ini and opens ADOConnection1; a library of
    // an earlier schema version is upgraded (UpgradeLibrary). Before a local file is opened, the
    // copies that killed restores, backups and upgrades left are removed (RemoveCopyLeftovers).
    // On a missing settings file, a database that cannot be opened or upgraded or one of a newer
    // program it returns false with the reason in *error, for the caller's error box; the caller
    // then ends the program with a failure status. A server that asks for a password none of its
    // sources gave is refused with the places a password may be given.
    // The warning about the settings file (ReadDbParams) goes to *warning, whether or not the
    // database opened. `upgradeProgress` hears the steps of an upgrade, when one runs.
    bool DataModuleCreate(const QString& programFolder, QString* error = nullptr, QString* warning = nullptr,
                          const TUpgradeProgress& upgradeProgress = {});
    void DataModuleDestroy();

    // How ConSQL.ini in programFolder locates the database; false when the file is missing. A
    // server's password is [Server] Password; without it libpq looks for one in PGPASSWORD and
    // PostgreSQL's password file. A file holding a password that others have access to is read
    // all the same, and *warning (when given) says so, as libpq warns of its own password file
    // (FileOpenToOthers); otherwise *warning is emptied.
    static bool ReadDbParams(const QString& programFolder, TDbParams* params, QString* warning = nullptr);

    // A database on a share or a server: no backup offer and no compaction on exit.
    bool IsSharedDatabase() const;

    TDbConnection ADOConnection1;
};

// The data module of the run; null before start-up created it.
extern TDMData* DMData;

// The shared connection of the run.
TDbConnection& Db();
