#pragma once

// The maintenance entries of the main window for the local database (backup, restore, repair)
// and the steps on exit: the backup offer TFrmBackupExit and the compaction. A shared database
// is the server administrator's: these entries then only say so.

#include "uBaseD.h"

#include <functional>

class QPushButton;

class TFrmBackupExit : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmBackupExit(const QString& programFolder, QWidget* parent = nullptr);

    void InitForm() override;

    QPushButton* BtBackup;   // 备份退出
    QPushButton* BtExit;     // 直接退出

    void BtBackupClick();

private:
    QString m_programFolder;
};

// "数据备份": asks, then writes a checked copy of the database under the chosen name.
void NBackupClick(const QString& programFolder);
// "数据恢复": asks, picks a backup, closes the working windows (`closeWindows` false: one kept
// its work, nothing is restored), then restores and reads the parameters again. True when the
// database was replaced.
bool NRestoreClick(const QString& programFolder, const std::function<bool()>& closeWindows);
// "数据修复": repairs and compacts the database behind a progress box.
void NCopaClick();
// The steps on exit for a local database: the backup offer, then the silent compaction.
void ExitMaintenance(const QString& programFolder);
