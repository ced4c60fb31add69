#pragma once

// The one way the program saves a file. The new contents go to a temporary file beside the
// target; every write, the flush and the sync to disk are checked before the temporary file
// takes the target's place, so a full disk, a file-size limit or a lost share never leaves an
// emptied or cut file: on any failure the old file stays byte for byte and the cause is told in
// Chinese ("磁盘空间不足" for a full disk or a file-size limit).
//
// Contents the program writes itself go through TSaveFile (or SaveFileData for contents held
// whole); files that a library writes to a path of its own (workbooks, dBase tables, PDF) go
// through SaveFileThrough.
//
// What a save killed half-way leaves beside its target (SaveFileThrough's temporary file, the
// second name CommitTogether keeps of an old file) is held while the save runs, and every save
// removes from the folder it writes into what no running program holds (RemoveSaveLeftovers).

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSaveFile;

enum class TFileAccess {
    Usual,      // a new file gets the mode the user's file mask gives; an existing one keeps its own
    OwnerOnly,  // readable and writable by its owner only, from the first byte (library data)
};

// Why a save failed.
struct TSaveError {
    QString fileName;
    QString cause;   // "磁盘空间不足", "文件夹不存在", ...

    bool isNull() const { return cause.isEmpty(); }
    // The cause beside the file's name: "无法保存文件 D:\\报表\\借阅.txt: 磁盘空间不足".
    QString text() const;
};

// What was being done with a file when the system refused.
enum class TFileDeed {
    Write,   // making, writing or renaming a file
    Read,    // opening or reading one that should be there
};

// The cause of a failed system call on a file, in Chinese whatever the machine's language (the
// system's own texts follow its locale); 0: the file could not be written (read) whole for a
// reason the system did not tell. The one table of causes: every file the program writes or
// copies names its failure from here.
QString FileErrorCause(int error, TFileDeed deed = TFileDeed::Write);

// A file being saved. Open it, write to it as to any device (each write is checked; a failed one
// answers -1 and every later one too), then commit. Nothing replaces the target before commit;
// destroying or closing the object without a successful commit discards the new contents.
class TSaveFile : public QIODevice {
public:
    explicit TSaveFile(const QString& fileName, TFileAccess access = TFileAccess::Usual);
    ~TSaveFile() override;
    TSaveFile(const TSaveFile&) = delete;
    TSaveFile& operator=(const TSaveFile&) = delete;

    // WriteOnly is the one mode. False with the cause when the temporary file cannot be made.
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    // Writes `bytes` again over bytes already written from `offset` on (a count in a file's head
    // known only once the rest is written), before finish(). False with the cause on failure,
    // which fails the file as a failed write does.
    [[nodiscard]] bool patch(qint64 offset, const QByteArray& bytes);
    // Writes what is still buffered and syncs it to disk, every step checked; the target is not
    // touched yet. Lets several files be finished before any of them replaces its target.
    [[nodiscard]] bool finish();
    // finish(), then the new file takes the target's place. False with the cause on any failure,
    // the old file then as it was.
    [[nodiscard]] bool commit();
    // Discards the new contents; the old file stays.
    void cancel();
    void close() override;
    bool isSequential() const override { return true; }

    QString fileName() const { return m_fileName; }
    bool failed() const { return !m_error.isNull(); }
    const TSaveError& error() const { return m_error; }

    // Files that belong together (a table and its memo file, a text and its side file), each
    // opened and written: every one is finished before any replaces its target, and should one
    // fail to take its place, those already placed get their old files back, so no failure leaves
    // the set half replaced. False with the first failure in *error; every file is then cancelled.
    [[nodiscard]] static bool CommitTogether(const QList<TSaveFile*>& files, TSaveError* error = nullptr);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int error);
    bool fail(const QString& cause);
    bool writeBuffer();
    void undoAccess();

    QString m_fileName;
    TFileAccess m_access;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_buffer;
    TSaveError m_error;
    bool m_finished = false;
    bool m_placeholder = false;   // an empty owner-only target made so the new file is private
    std::optional<int> m_narrowed;   // the old file's mode, narrowed for an owner-only save
};

// Saves contents held whole. False with the cause in *error (when given) on failure.
[[nodiscard]] bool SaveFileData(const QString& fileName, const QByteArray& data, TSaveError* error = nullptr,
                                TFileAccess access = TFileAccess::Usual);

// A file written by a library that takes a path: `write` writes the whole file at the path it is
// given (a temporary file beside the target, already created with the right mode) and answers
// whether it succeeded; `check`, when set, answers whether the file written there is whole
// (libraries that ignore a failed write or close). The temporary file replaces the target only
// when both agree and it is synced to disk; otherwise it is removed and the target stays.
struct TPathSave {
    std::function<bool(const QString& path)> write;
    std::function<bool(const QString& path)> check;
    QString tempSuffix;   // an ending the library insists on, e.g. ".dbf"
    TFileAccess access = TFileAccess::Usual;
};
[[nodiscard]] bool SaveFileThrough(const QString& fileName, const TPathSave& how, TSaveError* error = nullptr);

// ---- Files written under names of their own, and what a killed run left -----------------------

// A file the program writes under a hidden name of its own until it is whole (the temporary file
// of SaveFileThrough, the copies of the database): made new and empty, and held (an advisory
// lock) for as long as the object keeps it open, so that a clean-up (RemoveUnheldFile) tells it
// from what a program killed half-way left. The file stays when the object goes: whoever made it
// gives it its name or removes it while it is still held.
class THeldFile {
public:
    THeldFile() = default;
    ~THeldFile();
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;

    // Makes the file, readable and writable as `mode` says, under a name `name` gives (a new
    // one at each call): another is asked for while the name is taken or while another
    // program's clean-up takes the new file before it is held. False with the system's error in
    // error().
    [[nodiscard]] bool Make(const std::function<QString()>& name, unsigned mode);
    bool ok() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    const QString& path() const { return m_path; }
    int error() const { return m_error; }
    // Closes the file, and its hold with it.
    void Release();

private:
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
};

// Removes the file at `path` unless a running program holds it (THeldFile, or a file
// CommitTogether is putting in place) or it is no file of its own: a link is never followed, a
// folder never removed, and a file put under the name meanwhile stays. True when it is gone.
bool RemoveUnheldFile(const QString& path);

// Removes from `folder` what saves killed half-way left there and no running program holds:
// SaveFileThrough's temporary files (".NAME.xxxxxx.part"), and CommitTogether's second names of
// old files (".NAME.xxxxxx.old") whose file NAME is there again (without it, the second name is
// the old file's only one, and it stays). Every save does it in the folder it writes into.
void RemoveSaveLeftovers(const QString& folder);
