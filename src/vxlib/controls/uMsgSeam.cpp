/*
 * Routes messages and dialogs through one process-wide seam. MsgSeam prefers the installed
 * pointer, then the default pointer, then a function-local console seam, and MsgBox and
 * OpenWrittenFile use whichever it returns.
 */
#include "uMsgSeam.h"

#include <QDir>

#include <cstdio>

namespace {
TMsgSeam* g_seam = nullptr;
TMsgSeam* g_default = nullptr;

// Without a window system: each box goes to standard error and gets the answer Enter would
// give; dialogs are cancelled and nothing is opened.
class TConsoleMsgSeam : public TMsgSeam {
public:
    TMsgButton message(const TMsgBox& box) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(box.caption), qPrintable(box.text));
        return box.defaultButton;
    }
    bool inputText(const QString&, const QString&, QString*, bool) override { return false; }
    QString openFileName(const TFileRequest&) override { return {}; }
    QString saveFileName(const TFileRequest&) override { return {}; }
    QString directory(const QString&, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
};
} // namespace

TMsgSeam& MsgSeam()
{
    // Built on first use and kept for the life of the process, so a reference returned here stays
    // valid.
    static TConsoleMsgSeam console;
    if (g_seam)
        return *g_seam;
    return g_default ? *g_default : console;
}

void SetMsgSeam(TMsgSeam* seam)
{
    g_seam = seam;
}

void SetDefaultMsgSeam(TMsgSeam* seam)
{
    g_default = seam;
}

TMsgButton MsgBox(const QString& text, const QString& caption, TMsgIcon icon, unsigned buttons,
                  TMsgButton defaultButton, TMsgButton escapeButton)
{
    return MsgSeam().message(TMsgBox{text, caption, icon, buttons, defaultButton, escapeButton});
}

void TMsgSeam::openFile(const QString& fileName, std::function<void()> notOpened)
{
    // notOpened runs only when openUrl reports failure and a callback was given; an empty function
    // is skipped.
    if (!openUrl(QUrl::fromLocalFile(fileName)) && notOpened)
        notOpened();
}

void OpenWrittenFile(const QString& fileName)
{
    // The lambda copies the file name, so the name stays valid when a seam calls it later from the
    // event loop.
    MsgSeam().openFile(fileName, [fileName] {
        MsgBox(QStringLiteral("本机没有可以打开此文件的程序。文件已保存在：\n") + QDir::toNativeSeparators(fileName),
               QStringLiteral("信息"), TMsgIcon::Information, mbOk, mbOk, mbOk);
    });
}
