/*
 * Runs database reads on a thread of their own. A worker moved to that thread opens its connection
 * on the first read and keeps it for later reads, and each Read queues the query to the worker and
 * the answer back through m_home to the asking thread. The callback gets the first row's values
 * and an error text, and runs only while the context object still exists.
 */
#include "uDbBackground.h"

#include <QPointer>
#include <QSqlRecord>
#include <QThread>

class TDbBackgroundReader::TWorker : public QObject {
public:
    explicit TWorker(const TDbParams& params) : m_params(params) {}

    // Runs in the reader's thread.
    void read(const QString& sql, const QVariantList& values, QVariantList* row, QString* error)
    {
        try {
            // The connection is opened inside the worker thread and used only there; if opening
            // fails, m_conn stays null and the next read tries again.
            if (!m_conn) {
                auto conn = std::make_unique<TDbConnection>();
                QString text;
                if (!conn->open(m_params, &text)) {
                    *error = text;
                    return;
                }
                m_conn = std::move(conn);
            }
            auto q = m_conn->exec(sql, values);
            // Only the first row is read; no row gives an empty list with an empty error.
            if (q.next())
                for (int i = 0; i < q.query().record().count(); ++i)
                    *row << q.value(i);
        } catch (const EDbError& e) {
            *error = e.message();
        } catch (const std::exception& e) {
            *error = QString::fromLocal8Bit(e.what());
        }
    }
    void close() { m_conn.reset(); }

private:
    TDbParams m_params;
    std::unique_ptr<TDbConnection> m_conn;
};

TDbBackgroundReader::TDbBackgroundReader(const TDbParams& params)
    : m_thread(std::make_unique<QThread>()), m_home(std::make_unique<QObject>())
{
    m_thread->setObjectName(QStringLiteral("TDbBackgroundReader"));
    m_worker = new TWorker(params);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
}

TDbBackgroundReader::~TDbBackgroundReader()
{
    // The connection is closed where it was opened, after the statement being read.
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->close(); }, Qt::BlockingQueuedConnection);
    // The blocking call returns only after close has run, so quitting cannot cut it short; the
    // worker is deleted only once the thread has stopped.
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

void TDbBackgroundReader::Read(const QString& sql, const QVariantList& values, QObject* context, TDone done)
{
    // These guards are taken in the asking thread, before the call crosses to the worker.
    QPointer<QObject> home = m_home.get();
    QPointer<QObject> target = context;
    QMetaObject::invokeMethod(
        m_worker,
        [w = m_worker, sql, values, home, target, done = std::move(done)]() mutable {
            QVariantList row;
            QString error;
            w->read(sql, values, &row, &error);
            // The answer goes to this reader's end in the asking thread, which looks there
            // whether the context is still alive (home lives until the thread is stopped).
            QMetaObject::invokeMethod(
                home.data(),
                [target, row, error, done = std::move(done)] {
                    // target turns null once the context is destroyed, and the answer is then
                    // dropped.
                    if (target)
                        done(row, error);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
