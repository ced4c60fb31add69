#pragma once

#include "QtPrinters.h"
#include "uMsgSeam.h"

#include <QList>
#include <QMutex>
#include <QStringList>

#include <deque>
#include <functional>

// A message seam for tests: records every box and answers from a script. Installed for the
// lifetime of the object. Help pages reach it through openUrl while no help window is
// installed, so they are recorded too.
class TScriptedSeam : public TMsgSeam {
public:
    TScriptedSeam();
    ~TScriptedSeam() override;

    // Answers for the next boxes, in order; when the script runs out a box gets its default
    // button (what Enter would answer).
    std::deque<TMsgButton> answers;
    // Called for each box before the script; return mbNone to fall through to the script.
    std::function<TMsgButton(const TMsgBox&)> onMessage;
    std::deque<QString> inputs;        // answers of input boxes; empty: cancelled
    std::deque<QString> fileNames;     // answers of file and folder dialogs; empty: cancelled
    std::deque<QString> fileFilters;   // filters chosen in save dialogs that ask for theirs

    QList<TMsgBox> shown;
    QStringList prompts;
    QList<QUrl> opened;                // files and addresses opened, help pages shown
    QList<TFileRequest> fileRequests;  // the file dialogs asked for
    bool browserOpens = true;          // what openUrl answers: false for a machine without a browser

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); prompts.clear(); opened.clear(); fileRequests.clear(); }

    TMsgButton message(const TMsgBox& box) override;
    bool inputText(const QString& caption, const QString& prompt, QString* value, bool masked) override;
    QString openFileName(const TFileRequest& request) override;
    QString saveFileName(const TFileRequest& request) override;
    QString directory(const QString& caption, const QString& start) override;
    bool openUrl(const QUrl& url) override;

private:
    QString nextFile(const QString& caption);
    void record(const TFileRequest& request);
    QMutex m_mutex;   // boxes may come from a worker thread in concurrency tests
};
