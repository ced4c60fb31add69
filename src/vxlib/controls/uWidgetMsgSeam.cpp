#include "uWidgetMsgSeam.h"

#include "uFileFolders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {
QWidget* dialogParent()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

struct ButtonText {
    TMsgButton button;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The desktop's opener of files on Linux and the BSDs (xdg-utils): it starts the program the
// desktop has for the file's type and exits with a failure (3, 4) when there is none. It may
// also run that program and wait for it (a desktop without a session of its own).
constexpr QLatin1StringView kDesktopOpener("xdg-open");

// Runs `opener` on the file without waiting for it: `notOpened` runs from the event loop when
// it cannot be started or exits with a failure; nothing runs while it is still running. The
// process belongs to the application and goes once it ended; its input and output are the null
// device, so a program it leaves running holds no pipe of ours.
void startOpener(const QString& opener, const QString& fileName, std::function<void()> notOpened)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setObjectName(QStringLiteral("FileOpener"));
    process->setProgram(opener);
    process->setArguments({fileName});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto ended = [process, notOpened](bool opened) {
        process->deleteLater();
        if (!opened && notOpened)
            notOpened();
    };
    QObject::connect(process, &QProcess::finished, process, [ended](int code, QProcess::ExitStatus status) {
        ended(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(false);
    });
    // An opener still running when the program ends (it runs the program it started) is left
    // to itself rather than killed, and says nothing.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, [process] {
        process->disconnect();
        process->setParent(nullptr);
    });
    process->start();
}

constexpr ButtonText kButtons[] = {
    {mbYes, "是(&Y)", QMessageBox::YesRole},
    {mbNo, "否(&N)", QMessageBox::NoRole},
    {mbOk, "确定", QMessageBox::AcceptRole},
    {mbCancel, "取消", QMessageBox::RejectRole},
    {mbAbort, "中止(&A)", QMessageBox::RejectRole},
    {mbRetry, "重试(&R)", QMessageBox::AcceptRole},
    {mbIgnore, "忽略(&I)", QMessageBox::AcceptRole},
};
} // namespace

void InstallWidgetMsgSeam()
{
    static TWidgetMsgSeam seam;
    SetDefaultMsgSeam(&seam);
}

TMsgButton TWidgetMsgSeam::message(const TMsgBox& box)
{
    QMessageBox mb(dialogParent());
    mb.setWindowTitle(box.caption);
    mb.setText(box.text);
    // An address or an engine's error in a box can be copied.
    mb.setTextInteractionFlags(Qt::TextSelectableByMouse);
    switch (box.icon) {
    case TMsgIcon::None: mb.setIcon(QMessageBox::NoIcon); break;
    case TMsgIcon::Information: mb.setIcon(QMessageBox::Information); break;
    case TMsgIcon::Warning: mb.setIcon(QMessageBox::Warning); break;
    case TMsgIcon::Error: mb.setIcon(QMessageBox::Critical); break;
    case TMsgIcon::Question: mb.setIcon(QMessageBox::Question); break;
    }
    QList<QPair<QAbstractButton*, TMsgButton>> made;
    for (const ButtonText& b : kButtons) {
        if (!(box.buttons & b.button))
            continue;
        QPushButton* pb = mb.addButton(QString::fromUtf8(b.text), b.role);
        made.append({pb, b.button});
        if (b.button == box.defaultButton)
            mb.setDefaultButton(pb);
        if (b.button == box.escapeButton)
            mb.setEscapeButton(pb);
    }
    mb.exec();
    QAbstractButton* clicked = mb.clickedButton();
    for (const auto& [button, id] : made)
        if (button == clicked)
            return id;
    // Closed without a button: the escape answer, else cancel or no when offered.
    if (box.escapeButton != mbNone)
        return box.escapeButton;
    if (box.buttons & mbCancel)
        return mbCancel;
    if (box.buttons & mbNo)
        return mbNo;
    return box.defaultButton;
}

bool TWidgetMsgSeam::inputText(const QString& caption, const QString& prompt, QString* value, bool masked)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), caption, prompt,
                                               masked ? QLineEdit::Password : QLineEdit::Normal, *value, &ok);
    if (ok)
        *value = text;
    return ok;
}

QString TWidgetMsgSeam::openFileName(const TFileRequest& r)
{
    return runFileDialog(r, QFileDialog::AcceptOpen);
}

namespace {
// The extension a name filter gives a name typed without one: that of its first pattern
// ("PDF 文件 (*.pdf)" gives "pdf"); empty for a pattern such as "*".
QString filterSuffix(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(u'(');
    const qsizetype close = filter.lastIndexOf(u')');
    const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    const QString first = patterns.split(u' ', Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QLatin1String("*.")) || first.size() < 3 || first.mid(2).contains(u'*') || first.mid(2).contains(u'?'))
        return {};
    return first.mid(2);
}
} // namespace

QString TWidgetMsgSeam::saveFileName(const TFileRequest& r)
{
    return runFileDialog(r, QFileDialog::AcceptSave);
}

QString TWidgetMsgSeam::runFileDialog(const TFileRequest& r, int acceptMode)
{
    const bool save = acceptMode == QFileDialog::AcceptSave;
    QFileDialog dlg(dialogParent(), r.caption, FileDialogFolder(r), r.filter);
    dlg.setObjectName(QStringLiteral("FileDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptMode(acceptMode));
    // An open dialog that need not find the file gives back any name typed, so the caller's
    // own message tells a missing file.
    dlg.setFileMode(save || !r.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && r.selectedFilter && !r.selectedFilter->isEmpty())
        dlg.selectNameFilter(*r.selectedFilter);
    if (!r.defaultSuffix.isEmpty()) {
        dlg.setDefaultSuffix(r.defaultSuffix);
        if (save) {
            // A name typed without an extension takes that of the filter chosen, so the file
            // is checked for overwriting under the name it will have.
            auto followFilter = [&dlg, &r](const QString& filter) {
                const QString suffix = filterSuffix(filter);
                dlg.setDefaultSuffix(suffix.isEmpty() ? r.defaultSuffix : suffix);
            };
            followFilter(dlg.selectedNameFilter());
            QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, followFilter);
        }
    }
    if (!r.fileName.isEmpty())
        dlg.selectFile(QFileInfo(r.fileName).fileName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    if (save && r.selectedFilter)
        *r.selectedFilter = dlg.selectedNameFilter();
    const QString file = dlg.selectedFiles().constFirst();
    RememberFileFolder(r.kind, file);
    return file;
}

QString TWidgetMsgSeam::directory(const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(dialogParent(), caption, start.isEmpty() ? DocumentsFolder() : start);
}

bool TWidgetMsgSeam::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void TWidgetMsgSeam::openFile(const QString& fileName, std::function<void()> notOpened)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString opener = QStandardPaths::findExecutable(kDesktopOpener);
    if (!opener.isEmpty()) {
        startOpener(opener, fileName, std::move(notOpened));
        return;
    }
#endif
    TMsgSeam::openFile(fileName, std::move(notOpened));
}
