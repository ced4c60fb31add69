// Maintenance of the local database: backups are checked copies that never replace a good one
// with a bad one; a restore takes only a checked copy, keeps what it replaced and leaves the
// database alone when refused; repair and the compaction on exit shrink the file; a shared
// database is left to its administrator.

#include "FileSizeLimit.h"
#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "TestDb.h"
#include "uBackupExit.h"
#include "uDMData.h"
#include "uDbMaintenance.h"
#include "uPublic.h"
#include "uSchema.h"
#include "uShowProcMess.h"
#include "uStartup.h"
#include "uWidgetMsgSeam.h"
#include "LookShots.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWindow>

namespace {
// Each test gets a fresh SQLite library database opened through a data module, with the
// maintenance globals pointed at it and twenty books already stored.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TTestDb>(TDbEngine::SQLite, LibrarySchema());
        QString error;
        // The maintenance routines reach the database through DMData and DBPath, so both are set
        // before any step runs.
        ASSERT_TRUE(m_dm.ADOConnection1.open(m_db->params(), &error)) << error.toStdString();
        TSchema::DescribeColumns(m_dm.ADOConnection1);
        DMData = &m_dm;
        DBPath = m_db->params().path;
        // A zero busy timeout makes a locked database refuse at once instead of waiting; TearDown
        // puts back 10000.
        SetMaintenanceBusyTimeout(0);
        // A fixed computer date makes the proposed backup name predictable, for example
        // Bck20260615.HCB.
        SetComputerDate(QDate(2026, 6, 15));
        addBooks(QStringLiteral("A"), 20);
    }
    void TearDown() override
    {
        // TearDown undoes each global that SetUp set, so the next test starts with no date
        // override, no data module and no path.
        SetComputerDate({});
        SetMaintenanceBusyTimeout(10000);
        DMData = nullptr;
        m_dm.DataModuleDestroy();
        DBPath.clear();
    }

    TDbConnection& db() { return m_dm.ADOConnection1; }
    void addBooks(const QString& prefix, int n, int nameLength = 10)
    {
        // All rows go in under one transaction committed at the end. nameLength sets the size of
        // Remarks, which is what makes the compaction test's rows large.
        TTransaction tx(db());
        QSqlQuery q = db().prepare(QStringLiteral("INSERT INTO Bookinfo (Code, Name, Remarks) VALUES (?, ?, ?)"));
        for (int i = 0; i < n; ++i)
            db().execPrepared(q, {prefix + QString::number(i), QStringLiteral("书名"), QString(nameLength, u'x')});
        tx.commit();
    }
    int books() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM Bookinfo")).toInt(); }
    QString path(const QString& name) const { return QDir(m_folder.path()).filePath(name); }
    // The number only names the file after the book count the copy should hold; an empty error
    // text means the backup succeeded.
    QString backupOf(int expectedBooks)
    {
        const QString p = path(QStringLiteral("good%1.HCB").arg(expectedBooks));
        EXPECT_EQ(BackupDatabase(DBPath, p), QString());
        return p;
    }

    // Members are destroyed in reverse order, so the data module closes before the test database
    // and the temporary folder go.
    TScriptedSeam seam;
    QTemporaryDir m_folder;
    std::unique_ptr<TTestDb> m_db;
    TDMData m_dm;
};

// Opens the file on a connection of its own and counts its books. A file that will not open gives
// -1, which no real count can equal.
int booksIn(const QString& file)
{
    TDbConnection c;
    TDbParams p;
    p.path = file;
    if (!c.open(p))
        return -1;
    const int n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Bookinfo")).toInt();
    c.close();
    return n;
}
} // namespace

TEST_F(MaintenanceTest, ABackupIsACheckedOwnerOnlyCopyWrittenWhileWindowsReadAndOneNameTakenTwice)
{
    // A window in the middle of reading its rows.
    auto reading = db().exec(QStringLiteral("SELECT Code FROM Bookinfo ORDER BY Code"));
    // The open read keeps its position while the backup runs; the next row must still arrive after
    // the copy is written.
    ASSERT_TRUE(reading.next());
    const QString target = path(ProposedBackupName(ComputerDate()));
    EXPECT_EQ(QFileInfo(target).fileName(), QStringLiteral("Bck20260615.HCB"));
    EXPECT_EQ(BackupDatabase(DBPath, target), QString());
    EXPECT_TRUE(reading.next());
    reading.finish();
    EXPECT_EQ(CheckDatabaseCopy(target, true), QString());
    EXPECT_EQ(booksIn(target), 20);
    // Neither group read nor others' read or write may be set on the copy.
    EXPECT_EQ(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The same name again holds the later state; nothing is left beside it.
    addBooks(QStringLiteral("B"), 5);
    EXPECT_EQ(BackupDatabase(DBPath, target), QString());
    EXPECT_EQ(booksIn(target), 25);
    // Writing over the same name leaves only that file, with no temporary or journal file beside
    // it.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
}

TEST_F(MaintenanceTest, AFailedBackupKeepsTheEarlierCopy)
{
    const QString target = backupOf(20);
    // The database now reads as another program's: its copy fails the check.
    db().exec(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {TSchema::Version + 1});
    addBooks(QStringLiteral("B"), 5);
    // With the version raised, the new copy fails its check, so the earlier copy must remain with
    // its 20 books.
    EXPECT_NE(BackupDatabase(DBPath, target), QString());
    EXPECT_EQ(booksIn(target), 20);
    // A target inside folders that do not exist also yields an error text.
    EXPECT_NE(BackupDatabase(DBPath, path(QStringLiteral("missing/dir/x.HCB"))), QString());
}

TEST_F(MaintenanceTest, AFailedBackupNamesTheChosenFileAndItsCauseInChinese)
{
    // A folder named like a backup file, and a plain file standing where a folder is expected in a
    // path, are the refusals tested below.
    QDir(m_folder.path()).mkdir(QStringLiteral("folder.HCB"));
    {
        QFile plain(path(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    // The expected text shows the path with native separators, so it matches on every platform.
    const auto refusal = [](const QString& target, const QString& cause) {
        return QStringLiteral("无法保存文件 %1: %2").arg(QDir::toNativeSeparators(target), cause);
    };
    const struct {
        const char* what;
        QString target;
        QString cause;
    } cases[] = {
        {"a missing folder", path(QStringLiteral("无此文件夹/Bck20260615.HCB")), QStringLiteral("文件夹不存在")},
        {"a file where the folder should be", path(QStringLiteral("plain/Bck20260615.HCB")), QStringLiteral("文件夹不存在")},
        {"a folder under the chosen name", path(QStringLiteral("folder.HCB")), QStringLiteral("同名的文件夹已存在")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BackupDatabase(DBPath, c.target), refusal(c.target, c.cause));
    }
    // A full disk, as a file-size limit makes it for a process of its own.
    const QString full = path(QStringLiteral("Bck20260616.HCB"));
    // The 16 KiB file-size limit makes the copy's write fail as a full disk does; finished is
    // checked before the report is read.
    const TLimitedRun run = RunWithFileSizeLimit(16 * 1024, [&] { return BackupDatabase(DBPath, full); });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.report, refusal(full, QStringLiteral("磁盘空间不足")));
    // After all the refusals only the two set-up entries remain, so no partial copy is left
    // behind.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("folder.HCB"), QStringLiteral("plain")}));

    // The entry says it under its own words.
    seam.answers = {mbOk};
    // The entry gets OK to its question and the missing-folder target; its message puts its own
    // first line before the same refusal text.
    seam.fileNames = {cases[0].target};
    NBackupClick(m_folder.path());
    EXPECT_EQ(seam.lastText(), QStringLiteral("备份不成功！\n") + refusal(cases[0].target, cases[0].cause));
}

TEST_F(MaintenanceTest, RestoreTakesOnlyACheckedCopyAndKeepsWhatItReplaced)
{
    const QString good = backupOf(20);
    // Backups made by hand from the good one: of another program's version (ours refuses to
    // write one), or lacking part of the library.
    const auto changedCopy = [&](const char* name, const QStringList& statements) {
        const QString file = path(QString::fromLatin1(name));
        EXPECT_TRUE(QFile::copy(good, file));
        TDbConnection c;
        TDbParams p;
        p.path = file;
        EXPECT_TRUE(c.open(p));
        for (const QString& sql : statements)
            c.execDirect(sql);
        c.close();
        return file;
    };
    const QString newer = changedCopy("newer.HCB", {QStringLiteral("UPDATE SchemaInfo SET Version = %1").arg(TSchema::Version + 1)});
    const QString previous =
        changedCopy("previous.HCB", {QStringLiteral("UPDATE SchemaInfo SET Version = %1").arg(TSchema::Version - 1)});
    const QString noReaders = changedCopy("noreaders.HCB", {QStringLiteral("DROP TABLE Readerinfo")});
    const QString noColumn = changedCopy("nocolumn.HCB", {QStringLiteral("ALTER TABLE Readerinfo DROP COLUMN TelNight")});
    const QString noView = changedCopy("noview.HCB", {QStringLiteral("DROP VIEW QryBorrow")});
    const QString text = path(QStringLiteral("text.HCB"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("这不是备份文件\n").repeated(400));
    }
    const QString truncated = path(QStringLiteral("truncated.HCB"));
    {
        QFile in(good), out(truncated);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // Keeps the first two thirds of the good copy's bytes.
        out.write(in.read(in.size() * 2 / 3));
    }
    // The live database now holds 25 books, so every refused restore must leave 25, and the good
    // copy brings back 20.
    addBooks(QStringLiteral("B"), 5);
    const QString kept = path(QStringLiteral("kept"));

    struct Case {
        const char* what;
        QString file;
        bool anotherWriter;
        QString reason;
    };
    const Case refused[] = {
        {"text file", text, false, QStringLiteral("不是本系统的数据文件")},
        {"truncated copy", truncated, false, QStringLiteral("数据文件已损坏")},
        {"newer version", newer, false, QStringLiteral("版本（%1）").arg(TSchema::Version + 1)},
        {"previous version", previous, false, QStringLiteral("版本（%1）").arg(TSchema::Version - 1)},
        {"a library table missing", noReaders, false, QStringLiteral("缺少数据表 Readerinfo")},
        {"a column missing", noColumn, false, QStringLiteral("缺少数据表 Readerinfo 的字段 TelNight")},
        {"a view missing", noView, false, QStringLiteral("缺少视图 QryBorrow")},
        {"missing file", path(QStringLiteral("none.HCB")), false, QStringLiteral("无法复制")},
        {"another connection writing", good, true, QStringLiteral("其他用户正在使用数据库")},
    };
    // A case with anotherWriter opens a second connection holding an uncommitted insert, so the
    // restore meets a database in use.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TDbConnection> other;
        if (c.anotherWriter) {
            other = m_db->openAnother();
            other->beginTransaction();
            other->exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('W1', 'w')"));
        }
        const QString why = RestoreDatabase(DBPath, c.file, kept);
        EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
        // Rolling back removes W1 again, so the count of 25 holds for each case.
        if (other)
            other->rollback();
        EXPECT_EQ(books(), 25);
    }
    // The good copy: restored, the replaced state kept as a checked copy in the folder.
    QString keptCopy;
    // keptCopy receives the path of the copy made from the replaced state; the test checks that it
    // is named Bck… and that it passes the same check as a backup.
    ASSERT_EQ(RestoreDatabase(DBPath, good, kept, &keptCopy), QString());
    EXPECT_EQ(books(), 20);
    EXPECT_TRUE(QFileInfo(keptCopy).fileName().startsWith(QStringLiteral("Bck")));
    EXPECT_EQ(CheckDatabaseCopy(keptCopy, true), QString());
    EXPECT_EQ(booksIn(keptCopy), 25);
    // The kept copy restores in turn.
    ASSERT_EQ(RestoreDatabase(DBPath, keptCopy, kept), QString());
    EXPECT_EQ(books(), 25);
    EXPECT_EQ(CheckDatabaseCopy(DBPath, true), QString());
}

TEST_F(MaintenanceTest, RepairAndTheExitCompactionShrinkTheFile)
{
    // Both steps run the same script: the repair succeeds on an empty error text, and the exit
    // compaction reports through its own bool.
    for (auto* step : {+[](const QString& p) { return RepairDatabase(p).isEmpty(); }, +[](const QString& p) {
             return CompactOnExit(p);
         }}) {
        addBooks(QStringLiteral("Big"), 2000, 400);
        db().exec(QStringLiteral("DELETE FROM Bookinfo WHERE Code LIKE 'Big%'"));
        // 2000 books with 400-character remarks are deleted again to leave free pages, and the
        // TRUNCATE checkpoint moves the WAL into the main file, so the size measured before the
        // step includes those pages.
        db().execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 before = QFileInfo(DBPath).size();
        ASSERT_TRUE(step(DBPath));
        EXPECT_LT(QFileInfo(DBPath).size(), before / 2);
        EXPECT_EQ(books(), 20);
    }
    // Without free pages the exit leaves the file as it is.
    const qint64 size = QFileInfo(DBPath).size();
    EXPECT_TRUE(CompactOnExit(DBPath));
    EXPECT_EQ(QFileInfo(DBPath).size(), size);
}

// ---- The entries ----------------------------------------------------------------------------------

TEST_F(MaintenanceTest, TheEntriesAskChooseAndReport)
{
    // Backup: Cancel to the question ends; OK and a name writes the copy.
    seam.answers = {mbCancel};
    NBackupClick(m_folder.path());
    // Cancel ends the backup before any file name is asked for.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("是否确定备份数据？")});
    EXPECT_TRUE(seam.prompts.isEmpty());
    seam.clear();
    seam.answers = {mbOk};
    const QString name = path(QStringLiteral("Backup/Bck20260615.HCB"));
    seam.fileNames = {name};
    NBackupClick(m_folder.path());
    EXPECT_EQ(seam.prompts, QStringList{QStringLiteral("备份数据")});
    EXPECT_EQ(seam.lastText(), QStringLiteral("备份成功！"));
    EXPECT_EQ(booksIn(name), 20);

    // Restore: a refused file says why on a second line; the windows are closed first.
    addBooks(QStringLiteral("B"), 5);
    seam.clear();
    seam.answers = {mbOk};
    seam.fileNames = {DBPath + QStringLiteral(".none")};
    int closed = 0;
    // The closing callback counts its calls and returns true; it runs once even though the chosen
    // file is then refused.
    NRestoreClick(m_folder.path(), [&] { return ++closed > 0; });
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("恢复不成功！\n"))) << seam.lastText().toStdString();
    // A window that keeps its work stops it before anything changes.
    seam.clear();
    seam.answers = {mbOk};
    seam.fileNames = {name};
    // A callback answering false stops the restore, so the books stay at 25.
    NRestoreClick(m_folder.path(), [] { return false; });
    EXPECT_EQ(books(), 25);
    seam.clear();
    seam.answers = {mbOk};
    seam.fileNames = {name};
    NRestoreClick(m_folder.path(), [] { return true; });
    EXPECT_EQ(seam.lastText(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(books(), 20);
    // The replaced state is kept as exactly one Bck*_*.HCB file in the Backup folder beside the
    // restored copy.
    EXPECT_EQ(QDir(m_folder.path() + QStringLiteral("/Backup")).entryList({QStringLiteral("Bck*_*.HCB")}).size(), 1);

    // Repair: the file, then the counts by class against the rows.
    seam.clear();
    NCopaClick();
    EXPECT_EQ(seam.lastText(), QStringLiteral("数据整理成功！\n分类统计与记录相符。"));
}

// A count by class made wrong stays so until the repair makes the counts again from the rows and
// says what differed; on a shared database too, whose file is left to its administrator.
TEST_F(MaintenanceTest, TheRepairMakesTheCountsByClassAgainAndSaysWhatDiffered)
{
    // One TP book returned in June 2026 makes that class's loan count 1 for that month.
    Db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, SortCode, BookPrice) VALUES ('K1', 'TP', 10)"));
    Db().exec(QStringLiteral(
        "INSERT INTO Borrowinfo (Code, Rcode, State, BorrowDate) VALUES ('K1', 'R1', '已还', '2026-06-01')"));
    for (const bool shared : {false, true}) {
        // Each round first sets the TP count wrongly to 3, so both the local and the shared pass
        // have one difference to report and fix.
        Db().execDirect(QStringLiteral("UPDATE BorrowinfoClassCount SET Loans = 3 WHERE SortCode = 'TP'"));
        if (shared)
            DBPath = QStringLiteral("\\\\server\\share\\zerdo.dat");
        seam.clear();
        NCopaClick();
        EXPECT_EQ(seam.lastText(),
                  (shared ? QStringLiteral("共享数据库的备份、恢复和修复请由服务器管理员进行！")
                          : QStringLiteral("数据整理成功！"))
                      + QStringLiteral(
                          "\n分类统计与记录不符，已按记录重新统计（共1处）：\n图书借阅 2026-06 TP：借书数 3，应为 1"));
        EXPECT_EQ(Db().scalar(QStringLiteral("SELECT Loans FROM BorrowinfoClassCount WHERE SortCode = 'TP'")).toInt(),
                  1);
    }
}

TEST_F(MaintenanceTest, TheBackupAndRestoreDialogsNameTheirFilesAlikeInChinese)
{
    // The questions are scripted, the file dialogs are Qt's own as the operator sees them.
    struct TRealFileDialogs : TScriptedSeam {
        TWidgetMsgSeam widgets;
        // Only the two file-name requests go to the widget seam, so Qt's real file dialogs open
        // while the questions stay scripted.
        QString openFileName(const TFileRequest& r) override { return widgets.openFileName(r); }
        QString saveFileName(const TFileRequest& r) override { return widgets.saveFileName(r); }
    } dialogs;
    ASSERT_TRUE(InstallQtTranslations());
    // The guard deletes the translator by its object name, so later tests see Qt's untranslated
    // texts again.
    const auto noTranslations = qScopeGuard([] {
        delete QCoreApplication::instance()->findChild<QTranslator*>(QStringLiteral("QtTranslations"));
    });
    QStringList filters, shownFilters;
    const auto look = [&](const QString& picture) {
        // Each dialog records its name filters and the filter shown in its combo box, is sized for
        // its picture, and is rejected, so neither entry goes on.
        return [&, picture](QFileDialog* dlg) {
            filters << dlg->nameFilters();
            if (auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                shownFilters << types->currentText();
            dlg->resize(640, 400);
            SaveLook(*dlg, picture);
            dlg->reject();
        };
    };
    dialogs.answers = {mbOk, mbOk};
    {
        TModalScript script;
        script.then<QFileDialog>(look(QStringLiteral("backup-dialog.png")));
        NBackupClick(m_folder.path());
        EXPECT_TRUE(script.finished());
    }
    {
        TModalScript script;
        script.then<QFileDialog>(look(QStringLiteral("restore-dialog.png")));
        // A rejected file dialog makes the restore entry return false.
        EXPECT_FALSE(NRestoreClick(m_folder.path(), [] { return true; }));
        EXPECT_TRUE(script.finished());
    }
    const QStringList expected(2, QStringLiteral("备份文件 (*.HCB)"));
    EXPECT_EQ(filters, expected);
    EXPECT_EQ(shownFilters, expected);
}

TEST_F(MaintenanceTest, ASharedDatabaseIsLeftToItsAdministrator)
{
    DBPath = QStringLiteral("\\\\server\\share\\zerdo.dat");
    const QString kShared = QStringLiteral("共享数据库的备份、恢复和修复请由服务器管理员进行！");
    NBackupClick(m_folder.path());
    NRestoreClick(m_folder.path(), [] { return true; });
    NCopaClick();
    // All three entries show the notice; only the repair adds the result of its counts check, and
    // no file prompt appears.
    EXPECT_EQ(seam.texts(), (QStringList{kShared, kShared, kShared + QStringLiteral("\n分类统计与记录相符。")}));
    EXPECT_TRUE(seam.prompts.isEmpty());
}

TEST_F(MaintenanceTest, TheExitOfferBacksUpSilentlyOrNotAtAll)
{
    const QString name = path(QStringLiteral("exit.HCB"));
    {
        TFrmBackupExit offer(m_folder.path());
        ShowActive(offer);
        EXPECT_EQ(offer.windowTitle(), QStringLiteral("备份数据"));
        SaveLook(offer, QStringLiteral("backupexit.png"));
        seam.fileNames = {name};
        QTest::mouseClick(offer.BtBackup, Qt::LeftButton);
        // A successful backup closes the offer without showing any message.
        EXPECT_FALSE(offer.isVisible());
    }
    EXPECT_TRUE(seam.shown.isEmpty());
    EXPECT_EQ(booksIn(name), 20);
    // A failure is the one thing it says.
    {
        TFrmBackupExit offer(m_folder.path());
        ShowActive(offer);
        seam.fileNames = {path(QStringLiteral("missing/x.HCB"))};
        QTest::mouseClick(offer.BtBackup, Qt::LeftButton);
    }
    // Exactly one message appears, and it is the failure.
    ASSERT_EQ(seam.shown.size(), 1);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("备份不成功！")));
    {
        // Shown before a step that holds the event loop, the box is on the screen with its text
        // before the step starts, not left blank until it ends.
        TFrmShowProcMess box;
        box.show();
        box.SetProgress(QStringLiteral("正在整理数据，请稍候... ..."), 20);
        ASSERT_NE(box.windowHandle(), nullptr);
        // The window is exposed right after SetProgress, without the test running the event loop.
        EXPECT_TRUE(box.windowHandle()->isExposed());
        SaveLook(box, QStringLiteral("procmess.png"));
    }
}

// The progress box of long work shows its texts whole: the repair's steps and the upgrade at start.
TEST(ProgressBox, ShowsItsTextsWhole)
{
    const QString texts[] = {QStringLiteral("正在整理数据，请稍候... ..."), QStringLiteral("正在核对分类统计，请稍候... ..."),
                             QStringLiteral("正在升级数据库（第2步，共4步），请稍候... ...")};
    int n = 0;
    for (const QString& text : texts) {
        TFrmShowProcMess box;
        box.show();
        box.SetProgress(text, 50);
        // The label must be at least as wide as the text's advance in the label's own font, so no
        // text is cut off.
        EXPECT_GE(box.Lb->width(), box.Lb->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        SaveLook(box, QStringLiteral("progressbox_%1.png").arg(++n));
    }
}
