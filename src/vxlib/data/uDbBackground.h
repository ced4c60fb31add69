#pragma once

// Statements read on a connection of their own, in a thread of their own, so that a window
// shows its rows without waiting for a slow figure (the count and sums of a long list). The
// reader opens its connection with the parameters of the connection it serves when first asked,
// and keeps it; each statement is answered with its first row, in the thread that asked, through
// the context object given, unless that object is gone by then. It runs only reading statements
// and sees what the connections committed. Nothing else touches its connection: it is opened,
// used and closed in the reader's thread.

#include "uDbEngine.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;

class TDbBackgroundReader {
public:
    // The first row's values, or the engine's text when the statement failed (no row: none).
    using TDone = std::function<void(const QVariantList& row, const QString& error)>;

    explicit TDbBackgroundReader(const TDbParams& params);
    // Waits for the statement being read, then closes the connection.
    ~TDbBackgroundReader();
    TDbBackgroundReader(const TDbBackgroundReader&) = delete;
    TDbBackgroundReader& operator=(const TDbBackgroundReader&) = delete;

    // Reads `sql` with `values` after the statements asked for before; `done` runs in this
    // thread, while `context` lives.
    void Read(const QString& sql, const QVariantList& values, QObject* context, TDone done);

private:
    class TWorker;
    std::unique_ptr<QThread> m_thread;
    TWorker* m_worker = nullptr;          // lives in m_thread
    std::unique_ptr<QObject> m_home;      // this thread's end: the answers arrive here
};
