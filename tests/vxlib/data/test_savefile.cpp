// The save routine under real short writes: a child process whose files cannot grow past a
// limit, as on a full disk, saves over an old file; the old file stays byte for byte and the
// cause is told. A save killed half-way leaves its own file beside the old one, which the next
// save into that folder removes.

#include "FileSizeLimit.h"
#include "KilledRun.h"
#include "QtPrinters.h"
#include "uSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Limit = 4096;

QByteArray pattern(qsizetype size, char seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(seed + i % 251);
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A library writer as shapelib is: stdio, whose failed writes and close it does not look at.
bool carelessStdioWriter(const QString& path, const QByteArray& bytes)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    for (qsizetype at = 0; at < bytes.size(); at += 100)
        std::fwrite(bytes.constData() + at, 1, size_t(std::min<qsizetype>(100, bytes.size() - at)), f);
    std::fclose(f);
    return true;
}

// A writer that notices its close failing, as libxlsxwriter does, and says so without a cause.
bool reportingStdioWriter(const QString& path, const QByteArray& bytes)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    const bool closed = std::fclose(f) == 0;
    errno = 0;
    return written && closed;
}

enum class TForm { Stream, Whole, Library, LibraryReports };

// Saves bytes at path in one of the routine's forms; "ok" or the error's text.
QString save(TForm form, const QString& path, const QByteArray& bytes, TFileAccess access = TFileAccess::Usual)
{
    TSaveError error;
    switch (form) {
    case TForm::Stream: {
        TSaveFile f(path, access);
        if (!f.open())
            return f.error().text();
        // Small pieces whose results are not looked at, as a careless stream writer does.
        for (qsizetype at = 0; at < bytes.size(); at += 100)
            f.write(bytes.mid(at, 100));
        return f.commit() ? u"ok"_s : f.error().text();
    }
    case TForm::Whole:
        return SaveFileData(path, bytes, &error, access) ? u"ok"_s : error.text();
    case TForm::Library:
    case TForm::LibraryReports: {
        TPathSave how;
        how.access = access;
        if (form == TForm::Library) {
            how.write = [&](const QString& p) { return carelessStdioWriter(p, bytes); };
            how.check = [&](const QString& p) { return QFileInfo(p).size() == bytes.size(); };
        } else {
            how.write = [&](const QString& p) { return reportingStdioWriter(p, bytes); };
        }
        return SaveFileThrough(path, how, &error) ? u"ok"_s : error.text();
    }
    }
    return {};
}

const char* formName(TForm form)
{
    switch (form) {
    case TForm::Stream: return "stream";
    case TForm::Whole: return "whole";
    case TForm::Library: return "library";
    case TForm::LibraryReports: return "library that reports";
    }
    return "";
}

TEST(SaveFile, AWriteCutShortKeepsTheOldFileByteForByteAndSaysTheDiskIsFull)
{
    const QByteArray old = pattern(6000, 'a');
    // Under Qt's 16 KB write buffer, whose failed flush its commit does not see, and far over it.
    for (const qsizetype size : {qsizetype(10 * 1024), qsizetype(300 * 1024)}) {
        for (const TForm form : {TForm::Stream, TForm::Whole, TForm::Library, TForm::LibraryReports}) {
            SCOPED_TRACE(testing::Message() << formName(form) << ", " << size << " bytes");
            QTemporaryDir dir;
            const QString path = dir.filePath(u"模板.txt"_s);
            writeFile(path, old);
            const QByteArray bytes = pattern(size, 'k');
            const TLimitedRun run = RunWithFileSizeLimit(Limit, [&] { return save(form, path, bytes); });
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.report, u"无法保存文件 "_s + path + u": 磁盘空间不足"_s);
            EXPECT_TRUE(readAll(path) == old);
            EXPECT_EQ(entries(dir.path()), QStringList{u"模板.txt"_s});

            // A new file that cannot be written whole is not left behind at all.
            const QString fresh = dir.filePath(u"新.txt"_s);
            const TLimitedRun second = RunWithFileSizeLimit(Limit, [&] { return save(form, fresh, bytes); });
            ASSERT_TRUE(second.finished);
            EXPECT_EQ(second.report, u"无法保存文件 "_s + fresh + u": 磁盘空间不足"_s);
            EXPECT_FALSE(QFile::exists(fresh));

            // Within the limit the same save replaces the file.
            const QByteArray small = pattern(3000, 'q');
            const TLimitedRun fits = RunWithFileSizeLimit(Limit, [&] { return save(form, path, small); });
            ASSERT_TRUE(fits.finished);
            EXPECT_EQ(fits.report, u"ok"_s);
            EXPECT_TRUE(readAll(path) == small);
            EXPECT_EQ(entries(dir.path()), QStringList{u"模板.txt"_s});
        }
    }
}

TEST(SaveFile, OwnerOnlyFilesArePrivateFromTheFirstByteAndAFailureGivesTheOldModeBack)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(u"readers.txt"_s);
    {
        TSaveFile f(fresh, TFileAccess::OwnerOnly);
        ASSERT_TRUE(f.open());
        EXPECT_EQ(modeOf(fresh), mode_t(0600));   // taken by an empty private file before any byte
        f.write("张三");
        ASSERT_TRUE(f.commit());
    }
    EXPECT_EQ(modeOf(fresh), mode_t(0600));
    EXPECT_EQ(readAll(fresh), u"张三"_s.toUtf8());

    const QString shared = dir.filePath(u"shared.txt"_s);
    writeFile(shared, "old", 0644);
    {
        TSaveFile f(shared, TFileAccess::OwnerOnly);
        ASSERT_TRUE(f.open());
        EXPECT_EQ(modeOf(shared), mode_t(0600));
        f.write("new");
        ASSERT_TRUE(f.commit());
    }
    EXPECT_EQ(modeOf(shared), mode_t(0600));

    // Through a library: the path it gets is already private and empty.
    const QString sheet = dir.filePath(u"readers.xlsx"_s);
    TPathSave how;
    how.access = TFileAccess::OwnerOnly;
    mode_t seen = 0;
    qint64 sizeSeen = -1;
    how.write = [&](const QString& p) {
        seen = modeOf(p);
        sizeSeen = QFileInfo(p).size();
        return carelessStdioWriter(p, "sheet");
    };
    ASSERT_TRUE(SaveFileThrough(sheet, how));
    EXPECT_EQ(seen, mode_t(0600));
    EXPECT_EQ(sizeSeen, 0);
    EXPECT_EQ(modeOf(sheet), mode_t(0600));

    // A failed private save over a shared file leaves it as it was, mode included; a failed new
    // one leaves nothing.
    writeFile(shared, "kept", 0644);
    for (const TForm form : {TForm::Stream, TForm::Library}) {
        SCOPED_TRACE(formName(form));
        const QByteArray big = pattern(10 * 1024, 'x');
        const TLimitedRun run = RunWithFileSizeLimit(Limit, [&] { return save(form, shared, big, TFileAccess::OwnerOnly); });
        ASSERT_TRUE(run.finished);
        EXPECT_TRUE(run.report.endsWith(u"磁盘空间不足"_s)) << run.report.toStdString();
        EXPECT_EQ(readAll(shared), QByteArray("kept"));
        EXPECT_EQ(modeOf(shared), mode_t(0644));
        const QString none = dir.filePath(u"none.txt"_s);
        const TLimitedRun again = RunWithFileSizeLimit(Limit, [&] { return save(form, none, big, TFileAccess::OwnerOnly); });
        ASSERT_TRUE(again.finished);
        EXPECT_FALSE(QFile::exists(none));
    }
}

TEST(SaveFile, UsualSavesKeepTheModeOfTheFileTheyReplaceAndFollowALink)
{
    const mode_t mask = ::umask(022);
    QTemporaryDir dir;
    for (const TForm form : {TForm::Stream, TForm::Whole, TForm::Library}) {
        SCOPED_TRACE(formName(form));
        const QString kept = dir.filePath(u"kept.ini"_s);
        writeFile(kept, "old", 0640);
        EXPECT_EQ(save(form, kept, "new"), u"ok"_s);
        EXPECT_EQ(readAll(kept), QByteArray("new"));
        EXPECT_EQ(modeOf(kept), mode_t(0640));

        const QString fresh = dir.filePath(u"fresh.ini"_s);
        QFile::remove(fresh);
        EXPECT_EQ(save(form, fresh, "new"), u"ok"_s);
        EXPECT_EQ(modeOf(fresh), mode_t(0644));

        const QString link = dir.filePath(u"link.ini"_s);
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(kept, link));
        EXPECT_EQ(save(form, link, "linked"), u"ok"_s);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readAll(kept), QByteArray("linked"));
    }
    ::umask(mask);
}

// A table and its memo file are saved together: both replace their old files, or, when the
// second cannot take its place, the first gets its old file back, with its old mode, and no new
// file stays where there was none.
TEST(SaveFile, FilesCommittedTogetherAreReplacedTogetherOrNotAtAll)
{
    QTemporaryDir dir;
    const QString table = dir.filePath(u"books.dbf"_s);
    const QString memo = dir.filePath(u"books.dbt"_s);
    auto open = [](TSaveFile& f, const QByteArray& bytes) {
        ASSERT_TRUE(f.open());
        ASSERT_EQ(f.write(bytes), bytes.size());
    };

    writeFile(table, "old table", 0644);
    writeFile(memo, "old memo", 0644);
    {
        TSaveFile t(table, TFileAccess::OwnerOnly);
        TSaveFile m(memo, TFileAccess::OwnerOnly);
        open(t, "new table");
        open(m, "new memo");
        TSaveError error;
        ASSERT_TRUE(TSaveFile::CommitTogether({&t, &m}, &error)) << error.text().toStdString();
    }
    EXPECT_EQ(readAll(table), QByteArray("new table"));
    EXPECT_EQ(readAll(memo), QByteArray("new memo"));
    EXPECT_EQ(modeOf(table), 0600u);
    EXPECT_EQ(modeOf(memo), 0600u);
    EXPECT_EQ(entries(dir.path()), (QStringList{u"books.dbf"_s, u"books.dbt"_s}));

    const struct {
        const char* name;
        bool oldTable;   // whether there is a table to give back
        TFileAccess access;
    } cases[] = {
        {"over an old table, owner only", true, TFileAccess::OwnerOnly},
        {"over an old table, usual", true, TFileAccess::Usual},
        {"no old table, owner only", false, TFileAccess::OwnerOnly},
        {"no old table, usual", false, TFileAccess::Usual},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(table);
        QFile::remove(memo);
        QDir(memo).removeRecursively();
        if (c.oldTable)
            writeFile(table, "old table", 0644);
        writeFile(memo, "old memo", 0644);
        TSaveFile t(table, c.access);
        TSaveFile m(memo, c.access);
        open(t, "new table");
        open(m, "new memo");
        // The memo's place is taken by a folder before the two are placed.
        ASSERT_TRUE(QFile::remove(memo));
        ASSERT_TRUE(QDir().mkpath(memo + u"/inside"_s));
        TSaveError error;
        EXPECT_FALSE(TSaveFile::CommitTogether({&t, &m}, &error));
        EXPECT_EQ(error.text(), u"无法保存文件 "_s + memo + u": 同名的文件夹已存在"_s);
        if (c.oldTable) {
            EXPECT_EQ(readAll(table), QByteArray("old table"));
            EXPECT_EQ(modeOf(table), 0644u);
            EXPECT_EQ(entries(dir.path()), QStringList{u"books.dbf"_s});
        } else {
            EXPECT_FALSE(QFile::exists(table));
            EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(u' ').toStdString();
        }
        EXPECT_TRUE(QFileInfo(memo).isDir());
    }
}

// A count in a file's head, known only once the rest is written, is written over the bytes
// already written, whether they are on the disk already or still in the routine's buffer. A
// patch beyond what was written fails the file and keeps the old one.
TEST(SaveFile, APatchWritesOverBytesAlreadyWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"table.dbf"_s);
    const QByteArray body = pattern(200 * 1024, 'a');
    QByteArray expected = body;
    const struct {
        qint64 offset;
        QByteArray bytes;
    } patches[] = {
        {4, "HEAD"},                        // long written to the disk
        {body.size() - 3, "END"},           // still buffered
        {body.size() - 70 * 1024, "MIDDLE"},
    };
    {
        TSaveFile f(path, TFileAccess::OwnerOnly);
        ASSERT_TRUE(f.open());
        for (qsizetype at = 0; at < body.size(); at += 1000)
            ASSERT_EQ(f.write(body.mid(at, 1000)), std::min<qsizetype>(1000, body.size() - at));
        for (const auto& p : patches) {
            ASSERT_TRUE(f.patch(p.offset, p.bytes)) << p.offset;
            expected.replace(p.offset, p.bytes.size(), p.bytes);
        }
        ASSERT_EQ(f.write("tail"), 4);
        expected += "tail";
        ASSERT_TRUE(f.commit()) << f.error().text().toStdString();
    }
    EXPECT_EQ(readAll(path), expected);

    TSaveFile f(path);
    ASSERT_TRUE(f.open());
    ASSERT_EQ(f.write("short"), 5);
    EXPECT_FALSE(f.patch(3, "long"));
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(entries(dir.path()), QStringList{u"table.dbf"_s});
}

TEST(SaveFile, OtherFailuresAreToldInChineseAndLeaveNothingBehind)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"plain"_s);
    writeFile(file, "a file");
    QDir(dir.path()).mkdir(u"folder"_s);
    const struct {
        const char* name;
        QString path;
        QString cause;
    } cases[] = {
        {"a missing folder", dir.filePath(u"无此文件夹/x.txt"_s), u"文件夹不存在"_s},
        {"a file where the folder should be", dir.filePath(u"plain/x.txt"_s), u"文件夹不存在"_s},
        {"a folder of the same name", dir.filePath(u"folder"_s), u"同名的文件夹已存在"_s},
    };
    for (const auto& c : cases) {
        for (const TForm form : {TForm::Stream, TForm::Whole, TForm::Library}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << formName(form));
            EXPECT_EQ(save(form, c.path, "x"), u"无法保存文件 "_s + c.path + u": "_s + c.cause);
        }
    }

    // A library that fails, or writes a file its check refuses, without the system's word why.
    const QString target = dir.filePath(u"out.dbf"_s);
    writeFile(target, "old");
    TPathSave fails;
    fails.write = [](const QString&) { return false; };
    TPathSave cut;
    cut.tempSuffix = u".dbf"_s;
    cut.write = [](const QString& p) { return carelessStdioWriter(p, "half"); };
    cut.check = [](const QString& p) { return p.endsWith(u".dbf"_s) && QFileInfo(p).size() == 8; };
    for (const TPathSave* how : {&fails, &cut}) {
        TSaveError error;
        EXPECT_FALSE(SaveFileThrough(target, *how, &error));
        EXPECT_EQ(error.text(), u"无法保存文件 "_s + target + u": 文件未能完整写入"_s);
    }
    EXPECT_EQ(readAll(target), QByteArray("old"));

    // Contents never committed, closed or given up on, leave the old file.
    {
        TSaveFile f(target);
        ASSERT_TRUE(f.open());
        f.write("dropped");
    }
    {
        TSaveFile f(target);
        ASSERT_TRUE(f.open());
        f.write("closed");
        f.close();
        EXPECT_FALSE(f.commit());
    }
    EXPECT_EQ(readAll(target), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList({u"out.dbf"_s, u"plain"_s}));
}

TEST(SaveFile, EveryCauseIsToldInChineseWhateverTheMachinesLanguage)
{
    // The system's own texts follow the machine's locale (English under C.UTF-8): none of them
    // reaches the operator.
    static const QRegularExpression latin(u"[A-Za-z]"_s);
    for (const TFileDeed deed : {TFileDeed::Write, TFileDeed::Read}) {
        for (int error = 0; error < 134; ++error) {
            const QString cause = FileErrorCause(error, deed);
            EXPECT_FALSE(cause.isEmpty()) << error;
            EXPECT_FALSE(cause.contains(latin)) << error << ": " << cause.toStdString();
        }
    }
    // What was being done decides where it matters; writing is what is meant without a word.
    EXPECT_EQ(FileErrorCause(ENOENT), u"文件夹不存在"_s);
    EXPECT_EQ(FileErrorCause(ENOENT, TFileDeed::Read), u"文件不存在"_s);
    EXPECT_EQ(FileErrorCause(EACCES), u"没有写入的权限"_s);
    EXPECT_EQ(FileErrorCause(EACCES, TFileDeed::Read), u"没有读取的权限"_s);
    EXPECT_EQ(FileErrorCause(EFBIG, TFileDeed::Read), u"磁盘空间不足"_s);
    EXPECT_EQ(FileErrorCause(ELOOP), u"路径中的链接太多"_s);
    EXPECT_EQ(FileErrorCause(EDOM), u"写入出错（错误号 %1）"_s.arg(EDOM));
}

} // namespace

// A save killed half-way (a child process killed with SIGKILL while its library writes) leaves
// the old file as it was and its own hidden file beside it. The next save into that folder, of
// any form, removes it, and with it only what is named as the saves name their files, no running
// save holds and nothing still needs: a save still being written there keeps its file, the
// second name of an old file stays while it is that file's only name, and nothing is followed.
TEST(SaveFile, WhatASaveKilledHalfWayLeftIsRemovedByTheNextSaveIntoItsFolder)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"借阅.xlsx"_s);
    writeFile(target, "old");
    const QByteArray half = pattern(100 * 1024, 'k');
    ASSERT_TRUE(KilledHalfWay([&] {
        TPathSave how;
        how.write = [&](const QString& p) {
            carelessStdioWriter(p, half);
            ::raise(SIGKILL);
            return true;
        };
        (void)SaveFileThrough(target, how);
    }));
    QString killed;
    for (const QString& name : entries(dir.path()))
        if (name != u"借阅.xlsx")
            killed = name;
    ASSERT_TRUE(QRegularExpression(u"^\\.借阅\\.xlsx\\.[0-9a-f]{6}\\.part$"_s).match(killed).hasMatch())
        << killed.toStdString();
    EXPECT_EQ(readAll(dir.filePath(killed)), half);
    EXPECT_EQ(readAll(target), QByteArray("old"));

    // Beside it: leftovers of other kinds, and names that are not.
    const auto make = [&](const QString& name) { writeFile(dir.filePath(name), "bytes"); };
    const QStringList goes{u".表.dbf.0a1b2c.part.dbf"_s, u".notes.txt.0a1b2c.old"_s};
    const QStringList stays{u"notes.txt"_s,
                            u"held.txt"_s,
                            u"notes.txt.0a1b2c.part"_s,    // not hidden
                            u".notes.txt.0a1b2g.part"_s,   // not our number
                            u".notes.txt.0a1b2.part"_s,
                            u".notes.txt.0a1b2c.partial"_s,
                            u".notes.txt.part.0a1b2c3d"_s,   // a backup's, not a save's
                            u".gone.txt.0a1b2c.old"_s,       // the only name of the old file
                            u".held.txt.0a1b2c.old"_s};      // a save putting held.txt in place
    for (const QString& name : goes + stays)
        make(name);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u".sub.0a1b2c.part"_s));
    ASSERT_TRUE(QFile::link(dir.filePath(u"notes.txt"_s), dir.filePath(u".link.0a1b2c.part"_s)));
    const int holding = ::open(QFile::encodeName(dir.filePath(u".held.txt.0a1b2c.old"_s)).constData(), O_RDONLY);
    ASSERT_GE(holding, 0);
    ASSERT_EQ(::flock(holding, LOCK_SH), 0);

    // The next save into the folder, a file the program writes itself.
    const QString next = dir.filePath(u"next.txt"_s);
    ASSERT_TRUE(SaveFileData(next, "next"));
    ::close(holding);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(killed)));
    for (const QString& name : goes)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : stays)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(u".sub.0a1b2c.part"_s)).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(u".link.0a1b2c.part"_s)).isSymLink());
    EXPECT_EQ(readAll(dir.filePath(u"notes.txt"_s)), QByteArray("bytes"));
    EXPECT_EQ(readAll(target), QByteArray("old"));
    EXPECT_EQ(readAll(next), QByteArray("next"));

    // A save into the folder while a library writes another there: the file being written is no
    // leftover.
    const QString writing = dir.filePath(u"writing.xlsx"_s);
    QString writingPart;
    bool keptWhileWriting = false;
    TPathSave how;
    how.write = [&](const QString& p) {
        writingPart = p;
        EXPECT_TRUE(SaveFileData(next, "again"));
        keptWhileWriting = QFileInfo::exists(p);
        return carelessStdioWriter(p, "sheet");
    };
    ASSERT_TRUE(SaveFileThrough(writing, how));
    EXPECT_TRUE(keptWhileWriting);
    EXPECT_EQ(readAll(writing), QByteArray("sheet"));
    EXPECT_EQ(readAll(next), QByteArray("again"));
    EXPECT_FALSE(QFileInfo::exists(writingPart));
}
