/*
 * Picks the folder a file dialog opens in and remembers, for each file kind, the folder last
 * picked. One function-local TFolders holds the remembered folders, keyed by the kind's integer
 * value, and the INI path that RememberFileFolder writes to once KeepFileFoldersIn has named one.
 * KeepFileFoldersIn replaces that whole state, so calling it after dialogs have run drops the
 * folders remembered so far.
 */
#include "uFileFolders.h"

#include "uIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace {
const QString kSection = QStringLiteral("Folders");

struct TFolders {
    QHash<int, QString> last;   // by TFileKind
    QString iniPath;            // empty: the session only
};

TFolders& folders()
{
    static TFolders f;
    return f;
}

QString kindKey(TFileKind kind)
{
    switch (kind) {
    case TFileKind::Export: return QStringLiteral("Export");
    case TFileKind::Report: return QStringLiteral("Report");
    case TFileKind::Photo: return QStringLiteral("Photo");
    case TFileKind::Import: return QStringLiteral("Import");
    case TFileKind::Backup: return QStringLiteral("Backup");
    }
    return {};
}

constexpr TFileKind kKinds[] = {TFileKind::Export, TFileKind::Report, TFileKind::Photo, TFileKind::Import,
                                TFileKind::Backup};

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}
} // namespace

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return isFolder(documents) ? documents : QDir::homePath();
}

QString FileDialogFolder(const TFileRequest& request)
{
    // A relative proposed name is skipped, because its folder would be taken from the current
    // working folder.
    const QString named = QFileInfo(request.fileName).path();
    if (QDir::isAbsolutePath(request.fileName) && isFolder(named))
        return QDir::cleanPath(named);
    // Remembered folders are checked again on each call, so one deleted since it was stored is
    // passed over for the next candidate.
    const QString last = folders().last.value(int(request.kind));
    if (isFolder(last))
        return last;
    if (isFolder(request.directory))
        return QDir::cleanPath(request.directory);
    return DocumentsFolder();
}

void RememberFileFolder(TFileKind kind, const QString& file)
{
    if (file.isEmpty())
        return;
    const QString folder = QFileInfo(file).absolutePath();
    TFolders& f = folders();
    // The same folder as before changes nothing, so the INI file is not rewritten.
    if (f.last.value(int(kind)) == folder)
        return;
    f.last.insert(int(kind), folder);
    if (f.iniPath.isEmpty())
        return;
    // A convenience: where the file cannot be written the folders are kept for the session only,
    // and the old file stays whole.
    QDir().mkpath(QFileInfo(f.iniPath).absolutePath());
    // The file is loaded first so that the one key changed is set on the file's existing contents.
    TIniFile ini;
    ini.load(f.iniPath);
    ini.setValue(kSection, kindKey(kind), QDir::toNativeSeparators(folder));
    if (!ini.save(f.iniPath))
        return;
}

void KeepFileFoldersIn(const QString& path)
{
    TFolders& f = folders();
    f.last.clear();
    f.iniPath = path;
    if (path.isEmpty())
        return;
    const TIniFile ini(path);
    for (TFileKind kind : kKinds) {
        // Values are stored with native separators, so they are converted back and trimmed before
        // checking; an entry that names no existing absolute folder is left out.
        const QString folder = QDir::fromNativeSeparators(ini.value(kSection, kindKey(kind)).trimmed());
        if (isFolder(folder))
            f.last.insert(int(kind), QDir::cleanPath(folder));
    }
}
