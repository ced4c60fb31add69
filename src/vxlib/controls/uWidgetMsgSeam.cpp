#include "uWidgetMsgSeam.h"

#include "uFileFolders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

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

QString TWidgetMsgSeam::saveFileName(const TFileRequest& r)
{
    return runFileDialog(r, QFileDialog::AcceptSave);
}

QString TWidgetMsgSeam::runFileDialog(const TFileRequest& r, int acceptMode)
{
    QFileDialog dlg(dialogParent(), r.caption, FileDialogFolder(r), r.filter);
    dlg.setObjectName(QStringLiteral("FileDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptMode(acceptMode));
    dlg.setFileMode(acceptMode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!r.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(r.defaultSuffix);
    if (!r.fileName.isEmpty())
        dlg.selectFile(QFileInfo(r.fileName).fileName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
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
