#pragma once

// Two workstations that act at the same moment, round after round: the test's own thread is one
// of them, on its own connection; a second thread is the other, on a connection of its own kept
// for every round. Each round both sides start together at a barrier (no sleeps) and the round
// ends when both are done, so the test checks the database between rounds.

#include "uDbEngine.h"

#include <QThread>

#include <barrier>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

// PostgreSQL: waits until `n` other sessions of the database `watcher` is connected to wait for a
// lock; `stop` (may be empty) ends the wait early, so a side that finished without waiting cannot
// hang the test. `watcher` asks outside any transaction (a transaction sees one snapshot of the
// activity).
inline void WaitForLockWaiters(TDbConnection& watcher, int n, const std::function<bool()>& stop = {})
{
    while (!(stop && stop())
           && watcher.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                            "WHERE datname = current_database() AND wait_event_type = 'Lock'"))
                      .toInt()
                  < n)
        QThread::yieldCurrentThread();
}

class TRaceRounds {
public:
    // The other workstation opens `params` in its thread; `kinds` (may be empty) types its
    // columns as the program's connections are typed.
    explicit TRaceRounds(const TDbParams& params, std::function<TColumnKind(const QString&, const QString&)> kinds = {})
        : m_sync(2)
        , m_thread([this, params, kinds] { work(params, kinds); })
    {
        m_sync.arrive_and_wait();   // the other connection is open (or failed)
    }
    ~TRaceRounds()
    {
        m_stop = true;
        m_sync.arrive_and_wait();
        m_thread.join();
    }
    TRaceRounds(const TRaceRounds&) = delete;
    TRaceRounds& operator=(const TRaceRounds&) = delete;

    // The other connection opened; else the engine's text.
    bool ready() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // One round: `here` on this thread and `there` on the other workstation's connection,
    // released together once `prepare` (may be empty) has run there; returns when both are done.
    void Round(const std::function<void()>& here, const std::function<void(TDbConnection&)>& there,
               const std::function<void(TDbConnection&)>& prepare = {})
    {
        RoundFrom(
            [&here](const std::function<void()>& go) {
                go();
                here();
            },
            there, prepare);
    }
    // The same, the two released when `here` calls the function it is given (a point inside what
    // it does), or when it returns without calling it.
    void RoundFrom(const std::function<void(const std::function<void()>& go)>& here,
                   const std::function<void(TDbConnection&)>& there,
                   const std::function<void(TDbConnection&)>& prepare = {})
    {
        m_prepare = prepare;
        m_there = there;
        m_sync.arrive_and_wait();   // the other prepares
        bool released = false;
        const std::function<void()> go = [this, &released] {
            if (!std::exchange(released, true))
                m_sync.arrive_and_wait();   // both go
        };
        here(go);
        go();
        m_sync.arrive_and_wait();   // both done
    }

private:
    void work(const TDbParams& params, const std::function<TColumnKind(const QString&, const QString&)>& kinds)
    {
        TDbConnection own;
        QString error;
        if (!own.open(params, &error))
            m_error = error.isEmpty() ? QStringLiteral("the other connection did not open") : error;
        else if (kinds)
            own.setColumnKinds(kinds);
        m_sync.arrive_and_wait();
        for (;;) {
            m_sync.arrive_and_wait();
            if (m_stop)
                return;
            if (m_error.isEmpty() && m_prepare)
                m_prepare(own);
            m_sync.arrive_and_wait();
            if (m_error.isEmpty())
                m_there(own);
            m_sync.arrive_and_wait();
        }
    }

    std::barrier<> m_sync;
    std::function<void(TDbConnection&)> m_prepare;
    std::function<void(TDbConnection&)> m_there;
    bool m_stop = false;   // written before a barrier, read after it
    QString m_error;
    std::thread m_thread;
};
