/*
 * Carries out the main window's backup, restore and repair entries and the exit steps on the
 * database at DBPath, with every box and file dialog going through the message seam. Backup and
 * restore first pass localDatabase, which stops them on a shared database or when DMData is null.
 * Repair runs in either case and skips only the file work when the database is shared. Long steps
 * run under a TWaitCursor held in an inner scope, so the cursor is restored before the result box
 * appears. The exit offer TFrmBackupExit backs up or not, and ExitMaintenance compacts only after
 * that dialog is gone.
 */
#include "uBackupExit.h"

#include "uAppSession.h"
#include "uMessages.h"
#include "uVXForms.h"

#include "uClassCounts.h"
#include "uDMData.h"
#include "uDbMaintenance.h"
#include "uMsgSeam.h"
#include "uPublic.h"
#include "uShowProcMess.h"
#include "uSysParams.h"
#include "uVXColors.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shown alone by localDatabase, and put in front of the repair result when the database is shared.
const QString kShared = QStringLiteral("共享数据库的备份、恢复和修复请由服务器管理员进行！");
// The file-type line of the backup's and the restore's dialogs: one kind of file, one name.
const QString kBackupFilter = QStringLiteral("备份文件 (*.HCB)");

// The shared database is refused with the message; true when the entry may go on.
bool localDatabase()
{
    // A null DMData counts as not local, so with no data module the entry is refused just as a
    // shared one is.
    if (DMData && !DMData->IsSharedDatabase())
        return true;
    ShowInfo(kShared);
    return false;
}

// Puts the reason on a line below the message; an empty reason leaves the message as it is, so a
// success with nothing to add shows one line.
QString withReason(const QString& message, const QString& reason)
{
    return reason.isEmpty() ? message : message + u'\n' + reason;
}

// The save dialog of a backup; empty when cancelled.
QString chooseBackupName(const QString& programFolder)
{
    TFileRequest request(TFileKind::Backup);
    request.caption = QStringLiteral("备份数据");
    request.directory = BackupFolder(programFolder);
    request.filter = kBackupFilter;
    request.defaultSuffix = QStringLiteral("HCB");
    // The proposed name is built from ComputerDate(), not from the session's business date.
    request.fileName = ProposedBackupName(ComputerDate());
    return MsgSeam().saveFileName(request);
}

} // namespace

void NBackupClick(const QString& programFolder)
{
    if (!localDatabase())
        return;
    // Any answer but OK ends the entry before a file is chosen.
    if (MsgBox(QStringLiteral("是否确定备份数据？"), QStringLiteral("提示！"), TMsgIcon::Question, mbOk | mbCancel, mbCancel,
               mbCancel)
        != mbOk)
        return;
    const QString name = chooseBackupName(programFolder);
    if (name.isEmpty())
        return;
    QString why;
    {
        TWaitCursor wait;
        // An empty reason means the backup succeeded; any text is the failure shown below.
        why = BackupDatabase(DBPath, name);
    }
    if (why.isEmpty())
        ShowInfo(QStringLiteral("备份成功！"));
    else
        ShowInfo(withReason(QStringLiteral("备份不成功！"), why));
}

bool NRestoreClick(const QString& programFolder, const std::function<bool()>& closeWindows)
{
    if (!localDatabase())
        return false;
    if (MsgBox(QStringLiteral("恢复前,用户不能进行任何操作,\n\n是否现在恢复数据？"), QStringLiteral("提示！"),
               TMsgIcon::Question, mbOk | mbCancel, mbCancel, mbCancel)
        != mbOk)
        return false;
    TFileRequest request(TFileKind::Backup);
    request.caption = QStringLiteral("选择备份文件");
    request.directory = BackupFolder(programFolder);
    request.filter = kBackupFilter;
    const QString backup = MsgSeam().openFileName(request);
    if (backup.isEmpty())
        return false;
    // The windows close only after a backup file is picked, so cancelling the file dialog leaves
    // them open. A window that refuses to close stops the restore with nothing replaced. A null
    // closeWindows skips this step.
    if (closeWindows && !closeWindows())
        return false;
    QString why;
    {
        TWaitCursor wait;
        why = RestoreDatabase(DBPath, backup, BackupFolder(programFolder));
    }
    if (!why.isEmpty()) {
        ShowInfo(withReason(QStringLiteral("恢复不成功！"), why));
        return false;
    }
    ShowInfo(QStringLiteral("恢复成功！"));
    // The session's parameters came from the database that was just replaced, so they are read
    // again from the restored one.
    AppSession().params = LoadSystemParameters(Db());
    return true;
}

void NCopaClick()
{
    // The file of a shared database is its administrator's to repair; the counts by class are
    // made again from the rows on either engine.
    const bool shared = !DMData || DMData->IsSharedDatabase();
    QString why, counts;
    {
        // The box moves on a step at a time: the file's check, its compaction and the check
        // again (the first four fifths of the bar, for a local file), then the counts by class,
        // a kind of items at a time.
        const QString tidying = QStringLiteral("正在整理数据，请稍候... ...");
        const QString counting = QStringLiteral("正在核对分类统计，请稍候... ...");
        // Splits the bar between the two steps: a local file takes 0–80 for repair and 80–100 for
        // the recount, while a shared one gives all of it to the recount. For example, local with
        // 2 of 4 kinds counted gives 80 + 2*20/4 = 90.
        const int fileShare = shared ? 0 : 80;
        TFrmShowProcMess box(QApplication::activeWindow());
        box.show();
        box.SetProgress(shared ? counting : tidying, 0);
        TWaitCursor wait;
        if (!shared)
            why = RepairDatabase(DBPath, [&](int done, int steps) { box.SetProgress(tidying, done * fileShare / steps); });
        // The recount runs only when the file work gave no reason and a data module exists.
        if (why.isEmpty() && DMData) {
            try {
                counts = TClassCounts::RecountNote(TClassCounts::Recount(Db(), [&](int done, int kinds) {
                    box.SetProgress(counting, fileShare + done * (100 - fileShare) / kinds);
                }));
                box.SetProgress(counting, 100);
            } catch (const EDbError& e) {
                why = e.message();
            }
        }
    }
    // The box and the cursor are gone by here because their scope has closed.
    if (shared)
        ShowInfo(why.isEmpty() ? withReason(kShared, counts)
                               : withReason(kShared, QStringLiteral("分类统计未能核对：") + why));
    else
        ShowInfo(why.isEmpty() ? withReason(QStringLiteral("数据整理成功！"), counts)
                               : withReason(QStringLiteral("数据整理出错！"), why));
}

void ExitMaintenance(const QString& programFolder)
{
    {
        // The offer sits in its own scope so it is destroyed before CompactOnExit runs.
        TFrmBackupExit offer(programFolder, QApplication::activeWindow());
        offer.exec();
    }
    // Compaction runs whichever button closed the offer, even after a cancelled or failed backup.
    CompactOnExit(DBPath);
}

TFrmBackupExit::TFrmBackupExit(const QString& programFolder, QWidget* parent)
    : TFrmBaseD(parent), m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("FrmBackupExit"));
    HelpTopic = THelpTopic::Backup;
    auto* group = new QGroupBox(QStringLiteral("备份提示"), this);
    auto* text = new QLabel(QStringLiteral("    推荐退出此系统时备份当前数据,\n\n以防出现意外情况时,导致数据或账套\n\n"
                                           "被破坏或丢失,造成不可弥补的损失."),
                            group);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(text);
    BtBackup = new QPushButton(QStringLiteral("备份退出"), this);
    BtBackup->setObjectName(QStringLiteral("BtBackup"));
    BtExit = new QPushButton(QStringLiteral("直接退出"), this);
    BtExit->setObjectName(QStringLiteral("BtExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtBackup);
    buttons->addWidget(BtExit);
    buttons->addStretch();
    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    setCancelButton(BtExit);
    ConnectGuarded(BtBackup, &QPushButton::clicked, &TFrmBackupExit::BtBackupClick);
    ConnectGuarded(BtExit, &QPushButton::clicked, [this] { close(); });
}

void TFrmBackupExit::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("备份数据"));
    SetWindowColour(this, clDeskBlue);
}

void TFrmBackupExit::BtBackupClick()
{
    const QString name = chooseBackupName(m_programFolder);
    if (!name.isEmpty()) {
        QString why;
        {
            TWaitCursor wait;
            why = BackupDatabase(DBPath, name);
        }
        if (!why.isEmpty())
            ShowInfo(withReason(QStringLiteral("备份不成功！"), why));
    }
    // The dialog closes after a cancelled, failed or successful backup alike, and success shows no
    // box.
    close();
}
