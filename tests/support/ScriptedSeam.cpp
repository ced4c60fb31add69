/*
 * Records and answers message boxes, input boxes, file dialogs and opened addresses from the
 * queues the test fills, taking from the front of each queue. The object installs itself as the
 * message seam when constructed and removes itself when destroyed.
 */
#include "ScriptedSeam.h"

TScriptedSeam::TScriptedSeam()
{
    SetMsgSeam(this);
}

TScriptedSeam::~TScriptedSeam()
{
    SetMsgSeam(nullptr);
}

QStringList TScriptedSeam::texts() const
{
    QStringList out;
    for (const TMsgBox& b : shown)
        out << b.text;
    return out;
}

TMsgButton TScriptedSeam::message(const TMsgBox& box)
{
    // Only message locks the mutex.
    QMutexLocker lock(&m_mutex);
    shown.append(box);
    // The callback goes first, then the scripted answers, then the box's default button.
    if (onMessage) {
        const TMsgButton b = onMessage(box);
        if (b != mbNone)
            return b;
    }
    if (!answers.empty()) {
        const TMsgButton b = answers.front();
        answers.pop_front();
        return b;
    }
    return box.defaultButton;
}

bool TScriptedSeam::inputText(const QString& caption, const QString& prompt, QString* value, bool)
{
    prompts << caption + u'|' + prompt;
    // With no scripted input, the box counts as cancelled and *value is left untouched.
    if (inputs.empty())
        return false;
    *value = inputs.front();
    inputs.pop_front();
    return true;
}

QString TScriptedSeam::nextFile(const QString& caption)
{
    prompts << caption;
    if (fileNames.empty())
        return {};
    const QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

void TScriptedSeam::record(const TFileRequest& r)
{
    // Kept without the caller's filter variable, which is gone once the dialog returned.
    TFileRequest kept = r;
    // The dialog's filter is not kept, so stored requests never point at the caller's variable.
    kept.selectedFilter = nullptr;
    fileRequests << kept;
}

QString TScriptedSeam::openFileName(const TFileRequest& r)
{
    record(r);
    return nextFile(r.caption);
}

QString TScriptedSeam::saveFileName(const TFileRequest& r)
{
    record(r);
    const QString name = nextFile(r.caption);
    // A filter is handed out only for a chosen file, when the caller asked for one and the script
    // has one.
    if (!name.isEmpty() && r.selectedFilter && !fileFilters.empty()) {
        *r.selectedFilter = fileFilters.front();
        fileFilters.pop_front();
    }
    return name;
}
QString TScriptedSeam::directory(const QString& caption, const QString&) { return nextFile(caption); }

bool TScriptedSeam::openUrl(const QUrl& url)
{
    opened.append(url);
    return browserOpens;
}
