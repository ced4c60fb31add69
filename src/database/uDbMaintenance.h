#pragma once

// Maintenance of the local SQLite database file: backup, restore, repair and the compaction on
// exit. Each works on a private connection of its own, beside the shared one, under SQLite's
// locks; nothing unchecked ever replaces the database or a good backup. The functions return
// an empty text on success, otherwise the reason for the operator.

#include "uSaveFile.h"

#include <QDateTime>
#include <QString>

#include <functional>

// The folder of the backups: "Backup" in the program folder, readable by its owner only, as
// the copies in it are: created so when missing, narrowed so when others may read it.
QString BackupFolder(const QString& programFolder);
// The name a backup of `date` is offered under: "Bck" + yyyymmdd + ".HCB".
QString ProposedBackupName(const QDate& date);
// The name of the copy a restore keeps of the database it replaces.
QString KeptCopyName(const QDateTime& when);

// How long a private connection waits for another connection's lock before it gives up.
void SetMaintenanceBusyTimeout(int ms);

// Why `path` is no usable copy of this program's database: not a database, damaged (a full
// integrity check when `full`, else the quick one, which leaves out only the indexes' match
// with their tables), of another schema version (older or newer), or lacking a table, view or
// column of this program's schema. Empty when it is one.
QString CheckDatabaseCopy(const QString& path, bool full);

// Writes a copy of the database to `target`: a snapshot copied page by page through SQLite's
// online backup into a temporary file beside it (windows go on working meanwhile), checked,
// then renamed over it, readable by its owner only. A failure leaves `target` as it was; one
// in writing the copy is told of `target` with its cause ("无法保存文件 …: 文件夹不存在").
// What unfinished backups left in the target's folder, and no running program holds, goes
// first.
QString BackupDatabase(const QString& database, const QString& target);

// Replaces the contents of the database with a backup: the backup is copied beside the
// database and checked (every page and record; the full check of the indexes against their
// tables takes longer than the operator should wait on a large library); the database is kept as a checked copy in `keptFolder`
// (its path in *kept); then SQLite's online backup copies the checked file into the live
// database under its locks. A refusal at any step leaves the database as it was.
QString RestoreDatabase(const QString& database, const QString& backup, const QString& keptFolder,
                        QString* kept = nullptr);

// Repairs and compacts the database: an integrity check, the indexes rebuilt when it fails,
// VACUUM, and the check again. `progress` hears each of these steps begin and the repair end:
// the steps done and RepairSteps.
constexpr int RepairSteps = 3;
QString RepairDatabase(const QString& database, const std::function<void(int done, int steps)>& progress = {});

// The compaction on exit: VACUUM only when the file has free pages, then the write-ahead log
// folded into the file. Silent; false when a step failed.
bool CompactOnExit(const QString& database);

// A copy of the database while it is written (a backup, the restore's copies, the upgrade's
// safety copy): a hidden file beside `beside`, ".NAME.TAG.xxxxxxxx", made empty and readable by
// its owner only before anything is written into it, and held (an advisory lock) for as long
// as the object lives, so that RemoveCopyLeftovers tells it from what a killed run left. It is
// removed with its side files when the object goes, unless Keep gave it its name.
class TCopyFile {
public:
    TCopyFile(const QString& beside, const QString& tag);
    ~TCopyFile();
    TCopyFile(const TCopyFile&) = delete;
    TCopyFile& operator=(const TCopyFile&) = delete;

    bool ok() const { return m_file.ok(); }
    // Why the file could not be made, or why Keep failed, with the folder (or the name Keep
    // was to give) it failed in.
    const QString& error() const { return m_error; }
    // The cause alone, in Chinese ("文件夹不存在", "磁盘空间不足", ...).
    const QString& cause() const { return m_cause; }
    const QString& path() const { return m_file.path(); }
    int handle() const { return m_file.handle(); }

    // Tells the copy hook (SetCopyHook) that more of the copy is written.
    void Written() const;
    // Gives the complete copy the name `target` in one step, its bytes on the disk first,
    // replacing a file of that name. False with error() when it cannot.
    bool Keep(const QString& target);

private:
    void failed(const QString& cause, const QString& beside);

    THeldFile m_file;
    QString m_error;
    QString m_cause;
    bool m_kept = false;
};

// Removes what runs killed half-way left: the hidden restore and upgrade copies beside the
// database, and the unfinished backups (hidden ".NAME.part.xxxxxxxx" files) in the backup
// folder when one is given. Only files named as this program names them go, never one a
// running program still holds, never the database itself. (A backup written into another
// folder clears that folder itself: BackupDatabase.)
void RemoveCopyLeftovers(const QString& database, const QString& backupFolder = {});

// For tests: hears the file of every copy of the database as it is written: once made, empty,
// then after each part written and when its contents are complete, before it takes its name.
void SetCopyHook(std::function<void(const QString& file)> hook);
