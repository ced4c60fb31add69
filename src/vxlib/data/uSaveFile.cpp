#include "uSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Writes reach the temporary file in pieces of this size; a failure is seen at the piece it hits.
constexpr qsizetype ChunkSize = 64 * 1024;

bool isSpaceError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Whether the disk or the process's file-size limit leaves no room for the file open as fd (or,
// without one, at path): what a write that failed without a cause ran into.
bool roomExhausted(int fd, const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    const bool known = fd >= 0 ? ::fstat(fd, &st) == 0 : ::stat(native.constData(), &st) == 0;
    rlimit limit{};
    if (known && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && rlim_t(st.st_size) >= limit.rlim_cur)
        return true;
    struct statvfs fs {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int got = fd >= 0 ? ::fstatvfs(fd, &fs) : ::statvfs(folder.constData(), &fs);
    return got == 0 && fs.f_bavail == 0;
}

// The cause of a write that failed with error (0: none told), the file's room looked at when
// the system gave no cause of its own.
QString writeCause(int error, int fd, const QString& path)
{
    if (isSpaceError(error) || (error == 0 && roomExhausted(fd, path)))
        return FileErrorCause(ENOSPC);
    return FileErrorCause(error);
}

// fsync that accepts files that cannot be synced (EINVAL: a special file).
int syncFile(int fd)
{
    if (::fsync(fd) == 0 || errno == EINVAL)
        return 0;
    return errno;
}

// Resolves a symbolic link at the target, so the file it names is replaced and the link kept.
QString finalName(const QString& fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; depth < 32 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

// Refuses targets no save can replace: a folder, or a file its owner made read-only.
int targetRefusal(const QString& fileName)
{
    if (fileName.isEmpty())
        return ENOENT;
    const QFileInfo info(fileName);
    if (info.isDir())
        return EISDIR;
    if (info.exists() && !info.isWritable())
        return EACCES;
    return 0;
}

constexpr mode_t OwnerMode = S_IRUSR | S_IWUSR;

// The tag that makes a hidden name beside a target a name of its own: six hex digits.
QString randomTag()
{
    return u"%1"_s.arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QChar(u'0'));
}

// The hidden names a save gives the files it leaves beside its target while it runs: the new
// file that a library writes (".NAME.TAG.part", with the ending the library insists on), and
// the second name of the old file (".NAME.TAG.old"). A file of another program is no leftover of
// ours unless it is named so.
QString partName(const QFileInfo& target, const QString& suffix)
{
    return target.absoluteDir().filePath(u".%1.%2.part%3"_s.arg(target.fileName(), randomTag(), suffix));
}
QString oldName(const QFileInfo& target)
{
    return target.absoluteDir().filePath(u".%1.%2.old"_s.arg(target.fileName(), randomTag()));
}
const QRegularExpression& partPattern()
{
    static const QRegularExpression p(u"^\\..+\\.[0-9a-f]{6}\\.part(\\.[0-9A-Za-z]+)?$"_s);
    return p;
}
const QRegularExpression& oldPattern()
{
    static const QRegularExpression p(u"^\\.(.+)\\.[0-9a-f]{6}\\.old$"_s);
    return p;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

QString TSaveError::text() const
{
    return u"无法保存文件 %1: %2"_s.arg(QDir::toNativeSeparators(fileName), cause);
}

QString FileErrorCause(int error, TFileDeed deed)
{
    const bool reading = deed == TFileDeed::Read;
    switch (error) {
    case 0: return reading ? u"文件未能完整读出"_s : u"文件未能完整写入"_s;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return u"磁盘空间不足"_s;
    case EACCES:
    case EPERM: return reading ? u"没有读取的权限"_s : u"没有写入的权限"_s;
    case EROFS: return u"磁盘是只读的"_s;
    case ENOENT: return reading ? u"文件不存在"_s : u"文件夹不存在"_s;
    case ENOTDIR: return u"文件夹不存在"_s;
    case EISDIR: return reading ? u"所选的是文件夹"_s : u"同名的文件夹已存在"_s;
    case EEXIST: return u"同名的文件已存在"_s;
    case ENAMETOOLONG: return u"文件名太长"_s;
    case ELOOP: return u"路径中的链接太多"_s;
    case EIO: return u"磁盘读写出错"_s;
    case EBUSY:
    case ETXTBSY: return u"文件正在使用中"_s;
    case EAGAIN: return u"文件暂时无法使用"_s;
    case ENOLCK: return u"文件无法锁定"_s;
    case EMFILE:
    case ENFILE: return u"打开的文件太多"_s;
    case ENOMEM:
    case ENOBUFS: return u"内存不足"_s;
    case EXDEV: return u"不能跨磁盘移动文件"_s;
    case EOVERFLOW: return u"文件太大"_s;
    case EMLINK: return u"文件夹中的项目太多"_s;
    case ENOTEMPTY: return u"文件夹不是空的"_s;
    case ENXIO:
    case ENODEV: return u"设备不存在"_s;
    case ENOTSUP: return u"磁盘不支持此操作"_s;
    case EINTR: return u"操作被中断"_s;
    case ESTALE:
    case ENOTCONN:
    case ECONNRESET:
    case ECONNABORTED:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET: return u"网络共享的连接已断开"_s;
    default:
        // The system's own text would follow the machine's language: the number is what a
        // technician looks up.
        return (reading ? u"读取出错（错误号 %1）"_s : u"写入出错（错误号 %1）"_s).arg(error);
    }
}

// ---- TSaveFile -------------------------------------------------------------------------------

TSaveFile::TSaveFile(const QString& fileName, TFileAccess access)
    : m_fileName(fileName)
    , m_access(access)
{
}

TSaveFile::~TSaveFile()
{
    cancel();
}

bool TSaveFile::open(OpenMode mode)
{
    if (isOpen() || m_file)
        return false;
    m_error = {};
    m_buffer.clear();
    m_finished = false;
    if ((mode & ~QIODevice::Unbuffered) != QIODevice::WriteOnly)
        return fail(EINVAL);
    if (const int refused = targetRefusal(m_fileName))
        return fail(refused);
    const QString target = finalName(m_fileName);
    const QByteArray native = QFile::encodeName(target);
    RemoveSaveLeftovers(QFileInfo(target).absolutePath());
    if (m_access == TFileAccess::OwnerOnly) {
        // The temporary file takes the mode of the file it replaces: an owner-only target is made
        // first where there is none, and an existing one is narrowed (back on failure).
        struct stat st {};
        if (::stat(native.constData(), &st) != 0) {
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerMode);
            if (fd < 0)
                return fail(errno);
            ::fchmod(fd, OwnerMode);
            ::close(fd);
            m_placeholder = true;
        } else if ((st.st_mode & 07777) != OwnerMode) {
            if (::chmod(native.constData(), OwnerMode) != 0)
                return fail(errno);
            m_narrowed = int(st.st_mode & 07777);
        }
    }
    m_file = std::make_unique<QSaveFile>(target);
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        m_file.reset();
        undoAccess();
        return fail(error ? error : EACCES);
    }
    if (m_access == TFileAccess::OwnerOnly)
        m_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QIODevice::open(QIODevice::WriteOnly);
    return true;
}

qint64 TSaveFile::readData(char*, qint64)
{
    return -1;
}

qint64 TSaveFile::writeData(const char* data, qint64 size)
{
    if (!m_file || failed())
        return -1;
    if (m_finished) {   // nothing may follow finish(): the file would be committed without it
        fail(0);
        return -1;
    }
    m_buffer.append(data, size);
    if (m_buffer.size() >= ChunkSize && !writeBuffer())
        return -1;
    return size;
}

bool TSaveFile::writeBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    errno = 0;
    const qint64 written = m_file->write(m_buffer);
    const int error = errno;
    if (written != m_buffer.size())
        return fail(writeCause(written < 0 || error ? error : 0, m_file->handle(), m_file->fileName()));
    m_buffer.clear();
    return true;
}

bool TSaveFile::patch(qint64 offset, const QByteArray& bytes)
{
    if (!m_file || failed())
        return false;
    if (m_finished || offset < 0 || offset + bytes.size() > m_file->pos() + m_buffer.size())
        return fail(EINVAL);
    const qint64 written = m_file->pos();
    if (offset >= written) {   // still in the buffer
        std::memcpy(m_buffer.data() + (offset - written), bytes.constData(), size_t(bytes.size()));
        return true;
    }
    if (!writeBuffer())
        return false;
    const qint64 end = m_file->pos();
    errno = 0;
    if (!m_file->seek(offset) || m_file->write(bytes) != bytes.size() || !m_file->seek(end))
        return fail(writeCause(errno, m_file->handle(), m_file->fileName()));
    return true;
}

bool TSaveFile::finish()
{
    if (!m_file || failed())
        return false;
    if (m_finished)
        return true;
    if (!writeBuffer())
        return false;
    errno = 0;
    if (!m_file->flush() || m_file->error() != QFileDevice::NoError)
        return fail(writeCause(errno, m_file->handle(), m_file->fileName()));
    if (const int error = syncFile(m_file->handle()))
        return fail(writeCause(error, m_file->handle(), m_file->fileName()));
    m_finished = true;
    return true;
}

bool TSaveFile::commit()
{
    if (!finish()) {
        cancel();
        return false;
    }
    errno = 0;
    if (!m_file->commit()) {
        const int error = errno;
        m_file.reset();
        fail(error ? error : EACCES);
        cancel();
        return false;
    }
    m_file.reset();
    m_placeholder = false;
    m_narrowed.reset();
    QIODevice::close();
    return true;
}

void TSaveFile::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();   // removes the temporary file
    }
    undoAccess();
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void TSaveFile::close()
{
    cancel();
}

namespace {
// Holds the file at target (a shared advisory lock) for as long as the descriptor answered is
// open, so that no clean-up takes its second name (keepAside) for a leftover while the save may
// still need it; -1 when it cannot be held, and the save goes on without.
int holdOld(const QByteArray& target)
{
    const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A hidden second name for the file at target, so it can be put back: a hard link, or where the
// file system has none the file itself moved aside (*moved). 0, or the system's error.
int keepAside(const QByteArray& target, QByteArray* backup, bool* moved)
{
    const QFileInfo info(QFile::decodeName(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        *backup = QFile::encodeName(oldName(info));
        *moved = false;
        if (::link(target.constData(), backup->constData()) == 0)
            return 0;
        if (errno == EEXIST)
            continue;
        // No hard links here (FAT, some shares): the old file steps aside until the new is placed.
        struct stat st {};
        if (::lstat(backup->constData(), &st) == 0)
            continue;
        if (::rename(target.constData(), backup->constData()) != 0)
            return errno;
        *moved = true;
        return 0;
    }
    return EEXIST;
}
} // namespace

bool TSaveFile::CommitTogether(const QList<TSaveFile*>& files, TSaveError* error)
{
    auto failed = [&](TSaveFile* f) {
        if (error)
            *error = f->error();
        for (TSaveFile* g : files)
            g->cancel();
        return false;
    };
    for (TSaveFile* f : files)
        if (!f->finish())
            return failed(f);

    // The files placed so far, with what puts the old ones back.
    struct TPlaced {
        QByteArray target;
        QByteArray backup;   // empty: there was no old file
        std::optional<int> mode;
    };
    std::vector<TPlaced> placed;
    // The old files held while they have second names (holdOld), let go when the save is over.
    std::vector<int> held;
    struct TLetGo {
        std::vector<int>& fds;
        ~TLetGo()
        {
            for (const int fd : fds)
                ::close(fd);
        }
    } letGo{held};
    auto undo = [&] {
        for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
            if (p->backup.isEmpty()) {
                ::unlink(p->target.constData());
                continue;
            }
            ::rename(p->backup.constData(), p->target.constData());
            if (p->mode)
                ::chmod(p->target.constData(), mode_t(*p->mode));
        }
    };
    for (TSaveFile* f : files) {
        TPlaced p;
        p.target = QFile::encodeName(finalName(f->m_fileName));
        p.mode = f->m_narrowed;
        struct stat st {};
        bool moved = false;
        if (!f->m_placeholder && ::stat(p.target.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                if (const int fd = holdOld(p.target); fd >= 0)
                    held.push_back(fd);
            // A folder made there since the file was opened is never moved aside.
            const int failure = S_ISDIR(st.st_mode) ? EISDIR : keepAside(p.target, &p.backup, &moved);
            if (failure) {
                f->fail(failure);
                undo();
                return failed(f);
            }
        }
        if (!f->commit()) {
            if (moved) {
                ::rename(p.backup.constData(), p.target.constData());
                if (p.mode)
                    ::chmod(p.target.constData(), mode_t(*p.mode));
            } else if (!p.backup.isEmpty()) {
                ::unlink(p.backup.constData());
            }
            undo();
            return failed(f);
        }
        placed.push_back(p);
    }
    for (const TPlaced& p : placed)
        if (!p.backup.isEmpty())
            ::unlink(p.backup.constData());
    return true;
}

void TSaveFile::undoAccess()
{
    const QByteArray native = QFile::encodeName(finalName(m_fileName));
    if (m_placeholder) {
        struct stat st {};
        if (::stat(native.constData(), &st) == 0 && st.st_size == 0)
            ::unlink(native.constData());
        m_placeholder = false;
    }
    if (m_narrowed) {
        ::chmod(native.constData(), mode_t(*m_narrowed));
        m_narrowed.reset();
    }
}

bool TSaveFile::fail(int error)
{
    return fail(FileErrorCause(error));
}

bool TSaveFile::fail(const QString& cause)
{
    if (m_error.isNull()) {
        m_error = {m_fileName, cause};
        setErrorString(m_error.text());
    }
    return false;
}

// ---- Whole contents and library writers -------------------------------------------------------

bool SaveFileData(const QString& fileName, const QByteArray& data, TSaveError* error, TFileAccess access)
{
    TSaveFile f(fileName, access);
    if (f.open() && f.write(data) == data.size() && f.commit())
        return true;
    if (error)
        *error = f.error();
    return false;
}

bool SaveFileThrough(const QString& fileName, const TPathSave& how, TSaveError* error)
{
    auto fail = [&](const QString& cause) {
        if (error)
            *error = {fileName, cause};
        return false;
    };
    if (const int refused = targetRefusal(fileName))
        return fail(FileErrorCause(refused));
    const QString target = QFileInfo(finalName(fileName)).absoluteFilePath();
    const QByteArray nativeTarget = QFile::encodeName(target);

    // The temporary file: hidden beside the target, made with its final mode so the library's
    // first byte is already as private as the file will be, and held until it has the target's
    // name or is gone, so that only a save killed half-way leaves it to the clean-up.
    struct stat old {};
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0;
    const QFileInfo info(target);
    RemoveSaveLeftovers(info.absolutePath());
    THeldFile held;
    const mode_t mode = how.access == TFileAccess::OwnerOnly || exists ? OwnerMode : 0666;
    if (!held.Make([&] { return partName(info, how.tempSuffix); }, mode))
        return fail(FileErrorCause(held.error()));
    const QString temp = held.path();
    const QByteArray nativeTemp = QFile::encodeName(temp);
    if (how.access == TFileAccess::OwnerOnly)
        ::fchmod(held.handle(), OwnerMode);
    else if (exists)
        ::fchmod(held.handle(), old.st_mode & 07777);

    auto discard = [&](const QString& cause) {
        ::unlink(nativeTemp.constData());
        return fail(cause);
    };
    bool ok = false;
    int failure = 0;
    try {
        errno = 0;
        ok = how.write && how.write(temp);
        failure = errno;
        if (ok && how.check && !how.check(temp)) {
            ok = false;
            failure = 0;
        }
    } catch (...) {
        ::unlink(nativeTemp.constData());
        throw;
    }
    if (!ok)
        return discard(isSpaceError(failure) || roomExhausted(-1, temp) ? FileErrorCause(ENOSPC) : FileErrorCause(0));
    const int fd = ::open(nativeTemp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return discard(FileErrorCause(errno));
    const int synced = syncFile(fd);
    ::close(fd);
    if (synced)
        return discard(writeCause(synced, -1, temp));
    if (::rename(nativeTemp.constData(), nativeTarget.constData()) != 0)
        return discard(FileErrorCause(errno));
    return true;
}

// ---- Files written under names of their own, and what a killed run left -----------------------

THeldFile::~THeldFile()
{
    Release();
}

bool THeldFile::Make(const std::function<QString()>& name, unsigned mode)
{
    Release();
    m_error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = name();
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode_t(mode));
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = errno;
            return false;
        }
        // Another program's clean-up may take the new file between its making and its hold: it
        // is ours only when the name still leads to it once held.
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(native.constData(), &named) == 0
            && sameFile(opened, named)) {
            m_fd = fd;
            m_path = path;
            m_error = 0;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void THeldFile::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool RemoveUnheldFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(native.constData(), &named) == 0 && sameFile(opened, named))
        removed = ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}

void RemoveSaveLeftovers(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({u".*.part*"_s, u".*.old"_s}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (partPattern().match(name).hasMatch()) {
            RemoveUnheldFile(dir.filePath(name));
            continue;
        }
        // The old file's second name goes only while the file has its own name again.
        if (const QRegularExpressionMatch old = oldPattern().match(name); old.hasMatch()) {
            struct stat st {};
            if (::lstat(QFile::encodeName(dir.filePath(old.captured(1))).constData(), &st) == 0 && S_ISREG(st.st_mode))
                RemoveUnheldFile(dir.filePath(name));
        }
    }
}
