// Where the file dialogs start: the folder last used for each kind of file; the first time the
// kind's own folder or the user's documents folder, never the folder the program was started
// from; the folders kept across runs in their INI file.

#include "uFileFolders.h"
#include "uIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
class FileFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeepFileFoldersIn({});   // nothing remembered, nothing written
        m_startedIn = QDir::currentPath();
        // The program started from a folder of its own: no dialog may open there.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("started"))));
        ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("started"))));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_startedIn);
        KeepFileFoldersIn({});
    }
    QString path(const QString& name) const { return QDir::cleanPath(root.filePath(name)); }
    QString folder(const QString& name) const
    {
        QDir().mkpath(path(name));
        return path(name);
    }
    static TFileRequest request(TFileKind kind, const QString& own = {}, const QString& fileName = {})
    {
        TFileRequest r(kind);
        r.directory = own;
        r.fileName = fileName;
        return r;
    }

    QTemporaryDir root;
    QString m_startedIn;
};

constexpr TFileKind kKinds[] = {TFileKind::Export, TFileKind::Report, TFileKind::Photo, TFileKind::Import,
                                TFileKind::Backup};
} // namespace

TEST_F(FileFoldersTest, EachKindStartsWhereItWasLastUsedAndFirstInItsOwnOrTheDocumentsFolder)
{
    const QString documents = DocumentsFolder();
    ASSERT_TRUE(QFileInfo(documents).isDir());
    EXPECT_TRUE(QDir::isAbsolutePath(documents));

    // The first dialog of every kind: never the folder the program was started from.
    for (TFileKind kind : kKinds) {
        EXPECT_EQ(FileDialogFolder(request(kind)), documents) << int(kind);
        EXPECT_NE(FileDialogFolder(request(kind)), QDir::currentPath()) << int(kind);
    }
    // A kind's own folder (the backups') serves until a folder was used; a missing one does not.
    const QString backups = folder(QStringLiteral("program/Backup"));
    EXPECT_EQ(FileDialogFolder(request(TFileKind::Backup, backups)), backups);
    EXPECT_EQ(FileDialogFolder(request(TFileKind::Backup, path(QStringLiteral("gone")))), documents);

    // Each kind remembers its own folder.
    const QString exports = folder(QStringLiteral("lists"));
    const QString usb = folder(QStringLiteral("usb"));
    RememberFileFolder(TFileKind::Export, exports + QStringLiteral("/借阅查询.xlsx"));
    RememberFileFolder(TFileKind::Backup, usb + QStringLiteral("/Bck20260615.HCB"));
    struct Case {
        TFileRequest request;
        QString start;
        const char* what;
    };
    const Case cases[] = {
        {request(TFileKind::Export), exports, "export: where the last export went"},
        {request(TFileKind::Report), documents, "report: no report saved yet"},
        {request(TFileKind::Backup, backups), usb, "backup: the stick over the backup folder"},
        {request(TFileKind::Import), documents, "import: no import yet"},
        // A proposed name with a folder of its own names where to start; a bare name does not.
        {request(TFileKind::Import, {}, folder(QStringLiteral("marc")) + QStringLiteral("/new.iso")), path(QStringLiteral("marc")),
         "import: the file named in the window"},
        {request(TFileKind::Export, {}, QStringLiteral("list.txt")), exports, "export: a bare proposed name"},
        {request(TFileKind::Export, {}, path(QStringLiteral("gone/list.txt"))), exports, "export: a name in a missing folder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogFolder(c.request), c.start) << c.what;

    // A remembered folder that has gone since is passed over.
    ASSERT_TRUE(QDir(usb).removeRecursively());
    EXPECT_EQ(FileDialogFolder(request(TFileKind::Backup, backups)), backups);
}

TEST_F(FileFoldersTest, TheFoldersOutliveTheRunInTheirIniFile)
{
    const QString ini = path(QStringLiteral("config/zerdo/folders.ini"));   // its folder does not exist yet
    const QString exports = folder(QStringLiteral("导出"));
    const QString photos = folder(QStringLiteral("photos"));
    KeepFileFoldersIn(ini);
    RememberFileFolder(TFileKind::Export, exports + QStringLiteral("/a.xlsx"));
    RememberFileFolder(TFileKind::Photo, photos + QStringLiteral("/张三.jpg"));
    ASSERT_TRUE(QFileInfo(ini).isFile());
    EXPECT_EQ(ReadIniValue(ini, QStringLiteral("Folders"), QStringLiteral("Export")), QDir::toNativeSeparators(exports));

    // Another run: the folders come back from the file, the other kinds start as the first time.
    KeepFileFoldersIn({});
    EXPECT_EQ(FileDialogFolder(TFileRequest(TFileKind::Export)), DocumentsFolder());
    KeepFileFoldersIn(ini);
    EXPECT_EQ(FileDialogFolder(TFileRequest(TFileKind::Export)), exports);
    EXPECT_EQ(FileDialogFolder(TFileRequest(TFileKind::Photo)), photos);
    EXPECT_EQ(FileDialogFolder(TFileRequest(TFileKind::Report)), DocumentsFolder());

    // What the file says is only a place to start: a folder that has gone, a relative path or
    // a file is not offered.
    ASSERT_TRUE(QDir(photos).removeRecursively());
    QFile file(path(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(WriteIniString(ini, QStringLiteral("Folders"), QStringLiteral("Import"), QStringLiteral("relative\\dir")));
    ASSERT_TRUE(WriteIniString(ini, QStringLiteral("Folders"), QStringLiteral("Report"), file.fileName()));
    KeepFileFoldersIn(ini);
    for (TFileKind kind : {TFileKind::Photo, TFileKind::Import, TFileKind::Report})
        EXPECT_EQ(FileDialogFolder(TFileRequest(kind)), DocumentsFolder()) << int(kind);
    EXPECT_EQ(FileDialogFolder(TFileRequest(TFileKind::Export)), exports);
}
