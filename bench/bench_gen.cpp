// The generator beside the same rows written straight into the engine. The generator fills a new
// library (--sqlite FILE, created; or an empty PostgreSQL database), timed in wall time and in
// processor time: this process's, and on a PostgreSQL server of this machine the session's
// (its backend's and the server's finished helpers', such as parallel index builds). Then a
// second new library (FILE.direct, or --direct-database) takes the same rows through the
// engine's C interface: every table's rows are read from the first library into memory (not
// timed) and written (SQLite: one prepared INSERT bound value by value, a transaction per table;
// PostgreSQL: COPY FROM STDIN), with the non-unique indexes and the triggers taken away before
// and made again with the statements the library holds, each table's indexes right after its
// rows, then the statistics, all under the generator's engine settings. Both libraries are
// compared table by table at the end.
//
// With --rounds N both run N times, alternating, and the medians are printed.
//
//   bench_gen (--sqlite FILE | --host H ... --database D --direct-database D2) [zerdo-gen's counts, --date, --seed]
//             [--rounds N] [--keep]
// FILE and FILE.direct must not exist; they are removed at the end unless --keep. The two
// PostgreSQL databases must be empty; each round empties them again, and they keep the last.

#include "uBench.h"
#include "uBulkLoad.h"
#include "uLibraryGen.h"
#include "uToolArgs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

[[noreturn]] void die(const QString& text)
{
    std::fprintf(stderr, "bench_gen: %s\n", qPrintable(text));
    std::exit(1);
}

// ---------------------------------------------------------------------------------------------
// Processor time

// Fields of /proc/PID/stat after the command: state is [0], the parent [1], utime [11] ...
std::vector<qint64> procStat(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    std::vector<qint64> out;
    for (const QByteArray& field : line.mid(close + 2).split(' '))
        out.push_back(field.toLongLong());
    return out;
}

// The processor time a PostgreSQL session takes on a server of this machine: its backend's,
// and what the server's children that finished meanwhile took (parallel workers of an index
// build, an autovacuum worker). Unknown (-1) when the server runs elsewhere.
class TServerCpu {
public:
    explicit TServerCpu(TDbConnection& db)
    {
        if (db.engine() != TDbEngine::PostgreSQL)
            return;
        m_backend = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        const std::vector<qint64> b = procStat(m_backend);
        if (b.size() > 1)
            m_postmaster = b[1];
    }
    bool known() const { return m_postmaster > 0 && !procStat(m_postmaster).empty(); }
    double seconds() const
    {
        const std::vector<qint64> b = procStat(m_backend), p = procStat(m_postmaster);
        if (b.size() < 15 || p.size() < 15)
            return -1;
        return double(b[11] + b[12] + p[13] + p[14]) / double(sysconf(_SC_CLK_TCK));
    }

private:
    qint64 m_backend = 0, m_postmaster = 0;
};

// Wall and processor time of the timed parts of a run.
struct TCost {
    double wall = 0, cpu = 0, server = 0;
    bool serverKnown = false;
};

class TStopwatch {
public:
    TStopwatch(TCost& cost, const TServerCpu& server) : m_cost(cost), m_server(server)
    {
        m_cost.serverKnown = server.known();
        m_cpu = ProcessCpuSeconds();
        m_serverCpu = m_cost.serverKnown ? server.seconds() : 0;
        m_wall.start();
    }
    ~TStopwatch()
    {
        m_cost.wall += double(m_wall.nsecsElapsed()) / 1e9;
        m_cost.cpu += ProcessCpuSeconds() - m_cpu;
        if (m_cost.serverKnown)
            m_cost.server += m_server.seconds() - m_serverCpu;
    }

private:
    TCost& m_cost;
    const TServerCpu& m_server;
    QElapsedTimer m_wall;
    double m_cpu, m_serverCpu;
};

// ---------------------------------------------------------------------------------------------
// The engines' catalogues

QStringList column(TDbConnection& db, const QString& sql)
{
    QStringList out;
    for (auto q = db.exec(sql); q.next();)
        out << q.value(0).toString();
    return out;
}

QStringList tablesOf(TDbConnection& db)
{
    if (db.engine() == TDbEngine::SQLite)
        return column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    return column(db, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY tablename"));
}

// The triggers a bulk load takes away and makes again, each as (name, statement that makes it,
// statement that drops it).
struct TObject {
    QString name, create, drop;
};

std::vector<TObject> triggersOf(TDbConnection& db)
{
    std::vector<TObject> out;
    if (db.engine() == TDbEngine::SQLite) {
        for (auto q = db.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name")); q.next();)
            out.push_back({q.value(0).toString(), q.value(1).toString(), QStringLiteral("DROP TRIGGER %1").arg(q.value(0).toString())});
        return out;
    }
    for (auto q = db.exec(QStringLiteral("SELECT g.tgname, c.relname, pg_get_triggerdef(g.oid) FROM pg_trigger g "
                                         "JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE n.nspname = current_schema() AND NOT g.tgisinternal ORDER BY 1"));
         q.next();)
        out.push_back({q.value(0).toString(), q.value(2).toString(),
                       QStringLiteral("DROP TRIGGER %1 ON %2").arg(q.value(0).toString(), q.value(1).toString())});
    return out;
}

// The indexes built after a load and the triggers, by name with the statement that makes each.
std::map<QString, QString> loadObjects(TDbConnection& db)
{
    std::map<QString, QString> out;
    for (const TDeferredIndex& ix : DeferredIndexes(db))
        out[ix.name] = ix.create;
    for (const TObject& t : triggersOf(db))
        out[t.name] = t.create;
    return out;
}

// ---------------------------------------------------------------------------------------------
// A table's rows, read whole from one library and written into the other

// SQLite: the values in a byte arena, each a type byte and its bytes.
class TLiteRows {
public:
    void read(TDbConnection& conn, const QString& table)
    {
        sqlite3* db = conn.sqliteHandle();
        m_bytes.clear();
        m_rows = 0;
        sqlite3_stmt* st = prepare(db, QStringLiteral("SELECT * FROM %1").arg(table));
        m_columns.clear();
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            m_columns << QString::fromUtf8(sqlite3_column_name(st, i));
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++m_rows;
            for (int i = 0; i < m_columns.size(); ++i) {
                const int type = sqlite3_column_type(st, i);
                m_bytes += char(type);
                switch (type) {
                case SQLITE_INTEGER: {
                    const sqlite3_int64 v = sqlite3_column_int64(st, i);
                    m_bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
                    break;
                }
                case SQLITE_FLOAT: {
                    const double v = sqlite3_column_double(st, i);
                    m_bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
                    break;
                }
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, i)) : sqlite3_column_blob(st, i);
                    const int n = sqlite3_column_bytes(st, i);
                    m_bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
                    m_bytes.append(static_cast<const char*>(p), n);
                    break;
                }
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
    }

    // Timed: the rows into `table` of the other library, in one transaction.
    void write(TDbConnection& conn, const QString& table) const
    {
        conn.beginTransaction();
        sqlite3* db = conn.sqliteHandle();
        sqlite3_stmt* st = prepare(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table, m_columns.join(u','), QStringList(m_columns.size(), QStringLiteral("?")).join(u',')));
        const char* p = m_bytes.constData();
        for (qint64 r = 0; r < m_rows; ++r) {
            for (int i = 1; i <= m_columns.size(); ++i) {
                const int type = *p++;
                switch (type) {
                case SQLITE_INTEGER: {
                    sqlite3_int64 v;
                    std::memcpy(&v, p, sizeof v);
                    p += sizeof v;
                    sqlite3_bind_int64(st, i, v);
                    break;
                }
                case SQLITE_FLOAT: {
                    double v;
                    std::memcpy(&v, p, sizeof v);
                    p += sizeof v;
                    sqlite3_bind_double(st, i, v);
                    break;
                }
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    int n;
                    std::memcpy(&n, p, sizeof n);
                    p += sizeof n;
                    if (type == SQLITE_TEXT)
                        sqlite3_bind_text(st, i, p, n, SQLITE_STATIC);
                    else
                        sqlite3_bind_blob(st, i, p, n, SQLITE_STATIC);
                    p += n;
                    break;
                }
                default: sqlite3_bind_null(st, i); break;
                }
            }
            if (sqlite3_step(st) != SQLITE_DONE)
                die(QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        conn.commit();
    }

private:
    static sqlite3_stmt* prepare(sqlite3* db, const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(db)));
        return st;
    }

    QStringList m_columns;
    QByteArray m_bytes;
    qint64 m_rows = 0;
};

// PostgreSQL: the rows in COPY's text form.
class TPgRows {
public:
    void read(TDbConnection& db, const QString& table)
    {
        m_chunks.clear();
        // Through the connection first, so that it gives up what it still holds of its last query.
        db.beginTransaction();
        PGconn* pg = db.pgHandle();
        PGresult* r = PQexec(pg, QStringLiteral("COPY %1 TO STDOUT").arg(table).toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COPY_OUT)
            die(QString::fromUtf8(PQerrorMessage(pg)));
        PQclear(r);
        QByteArray chunk;
        char* line = nullptr;
        int n;
        while ((n = PQgetCopyData(pg, &line, 0)) > 0) {
            chunk.append(line, n);
            PQfreemem(line);
            if (chunk.size() > (1 << 20)) {
                m_chunks.push_back(chunk);
                chunk.clear();
            }
        }
        if (!chunk.isEmpty())
            m_chunks.push_back(chunk);
        while (PGresult* end = PQgetResult(pg))
            PQclear(end);
        db.commit();
    }

    void write(TDbConnection& db, const QString& table) const
    {
        db.beginTransaction();
        PGconn* pg = db.pgHandle();
        PGresult* r = PQexec(pg, QStringLiteral("COPY %1 FROM STDIN").arg(table).toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COPY_IN)
            die(QString::fromUtf8(PQerrorMessage(pg)));
        PQclear(r);
        for (const QByteArray& c : m_chunks)
            if (PQputCopyData(pg, c.constData(), int(c.size())) != 1)
                die(QString::fromUtf8(PQerrorMessage(pg)));
        if (PQputCopyEnd(pg, nullptr) != 1)
            die(QString::fromUtf8(PQerrorMessage(pg)));
        while (PGresult* end = PQgetResult(pg)) {
            if (PQresultStatus(end) != PGRES_COMMAND_OK)
                die(QString::fromUtf8(PQerrorMessage(pg)));
            PQclear(end);
        }
        db.commit();
    }

private:
    std::vector<QByteArray> m_chunks;
};

// ---------------------------------------------------------------------------------------------
// The comparison of the two libraries

// A digest of a table's rows in their order (the key's), every value with its type.
QByteArray tableDigest(TDbConnection& db, const QString& table)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const int columns = db.engine() == TDbEngine::SQLite
                            ? 0
                            : db.scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns "
                                                       "WHERE table_schema = current_schema() AND table_name = ?"),
                                        {table.toLower()}).toInt();
    const bool rowid = db.engine() == TDbEngine::SQLite
                       && db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ? AND sql LIKE '%WITHOUT ROWID%'"),
                                    {table}).toInt() == 0;
    TTransaction tx(db);   // the connection gives up what it holds of its last query
    if (db.engine() == TDbEngine::SQLite) {
        sqlite3* lite = db.sqliteHandle();
        sqlite3_stmt* st = nullptr;
        // The engine's own tables in the order of their names: they are written in no fixed order.
        const QString order = table.startsWith(u"sqlite_") ? QStringLiteral(" ORDER BY 1, 2")
                              : rowid                      ? QStringLiteral(" ORDER BY rowid")
                                                           : QString();
        const QString sql = QStringLiteral("SELECT * FROM %1%2").arg(table, order);
        if (sqlite3_prepare_v2(lite, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(lite)));
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const char type = char(sqlite3_column_type(st, i));
                h.addData(QByteArrayView(&type, 1));
                const int n = sqlite3_column_bytes(st, i);
                if (type == SQLITE_TEXT || type == SQLITE_BLOB)
                    h.addData(QByteArrayView(static_cast<const char*>(sqlite3_column_blob(st, i)), n));
                else if (type != SQLITE_NULL)
                    h.addData(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                h.addData(QByteArrayView("|", 1));
            }
        }
        sqlite3_finalize(st);
        return h.result();
    }
    PGconn* pg = db.pgHandle();
    QStringList order;
    for (int i = 1; i <= columns; ++i)
        order << QString::number(i);
    PGresult* r = PQexec(pg, QStringLiteral("COPY (SELECT * FROM %1 ORDER BY %2) TO STDOUT").arg(table, order.join(u',')).toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COPY_OUT)
        die(QString::fromUtf8(PQerrorMessage(pg)));
    PQclear(r);
    char* line = nullptr;
    int n;
    while ((n = PQgetCopyData(pg, &line, 0)) > 0) {
        h.addData(QByteArrayView(line, n));
        PQfreemem(line);
    }
    while (PGresult* end = PQgetResult(pg))
        PQclear(end);
    return h.result();
}

// The tables whose rows differ, and the indexes or triggers only one of them has.
QStringList differences(TDbConnection& a, TDbConnection& b)
{
    QStringList out;
    QStringList tables = tablesOf(a);
    if (a.engine() == TDbEngine::SQLite)
        tables << QStringLiteral("sqlite_sequence") << QStringLiteral("sqlite_stat1");
    for (const QString& t : std::as_const(tables))
        if (tableDigest(a, t) != tableDigest(b, t))
            out << t;
    if (a.engine() == TDbEngine::PostgreSQL) {
        const QString sequences = QStringLiteral("SELECT sequencename, last_value FROM pg_sequences WHERE schemaname = current_schema() ORDER BY 1");
        auto values = [&](TDbConnection& db) {
            QStringList v;
            for (auto q = db.exec(sequences); q.next();)
                v << q.value(0).toString() + u'=' + q.value(1).toString();
            return v;
        };
        if (values(a) != values(b))
            out << QStringLiteral("(sequences)");
    }
    std::map<QString, QString> objects = loadObjects(a);
    for (const auto& [name, create] : loadObjects(b)) {
        const auto it = objects.find(name);
        if (it == objects.end() || it->second != create)
            out << name;
        else
            objects.erase(it);
    }
    for (const auto& [name, create] : objects)
        out << name;
    return out;
}

// A new library: the SQLite file made again, or the PostgreSQL database emptied of what an
// earlier round wrote (`again`; the first round finds it empty), then the library's schema and
// seed rows.
void openNewLibrary(const TDbParams& p, TDbConnection& db, bool again)
{
    QString error;
    if (p.engine == TDbEngine::SQLite) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(p.path + QLatin1String(suffix));
    } else {
        if (!db.open(p, &error))
            die(error);
        if (again) {
            db.execDirect(QStringLiteral("DROP SCHEMA public CASCADE"));
            db.execDirect(QStringLiteral("CREATE SCHEMA public"));
        } else if (db.scalar(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")).toInt() > 0) {
            die(QStringLiteral("the database %1 is not empty").arg(p.database));
        }
        db.close();
    }
    if (!OpenOrCreateLibrary(db, p, false, &error))
        die(error);
}

struct TRound {
    TCost generator, direct, directRows, directIndexes, directStatistics;
    std::vector<std::pair<QString, TCost>> steps;
};

// The generator into a new library on `a`.
void runGenerator(const TDbParams& pa, const TGenOptions& o, TDbConnection& a, TRound& round, bool again)
{
    openNewLibrary(pa, a, again);
    TServerCpu server(a);
    TStopwatch watch(round.generator, server);
    QElapsedTimer wall;
    wall.start();
    double cpu = ProcessCpuSeconds(), serverCpu = server.seconds();
    QString step;
    auto mark = [&](const QString& next) {
        const double c = ProcessCpuSeconds(), sc = server.seconds();
        if (!step.isEmpty())
            round.steps.push_back({step, {double(wall.nsecsElapsed()) / 1e9, c - cpu, sc - serverCpu, server.known()}});
        wall.restart();
        cpu = c;
        serverCpu = sc;
        step = next;
    };
    TLibraryGenerator(a, o).Run(mark);
}

// The rows of `a` into a new library on `b`, directly, each table's indexes built after its rows.
void runDirect(TDbConnection& a, const TDbParams& pb, TDbConnection& b, TRound& round, bool again)
{
    openNewLibrary(pb, b, again);
    TServerCpu server(b);
    QList<TDeferredIndex> indexes = DeferredIndexes(b);
    const std::vector<TObject> triggers = triggersOf(b);
    DropIndexes(b, indexes);
    for (const TObject& t : triggers)
        b.execDirect(t.drop);
    {
        TStopwatch watch(round.direct, server);
        TLibraryGenerator::BeginBulkLoad(b);
    }
    for (const QString& t : tablesOf(a)) {
        const int inA = a.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt();
        const int inB = b.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt();
        if (inA == 0 || inA == inB)
            continue;   // the rows every new library starts with
        if (inB != 0)
            die(QStringLiteral("%1 holds %2 rows in the new library, %3 in the generated one").arg(t).arg(inB).arg(inA));
        if (b.engine() == TDbEngine::SQLite) {
            TLiteRows rows;
            rows.read(a, t);
            TStopwatch watch(round.direct, server);
            TStopwatch part(round.directRows, server);
            rows.write(b, t);
        } else {
            TPgRows rows;
            rows.read(a, t);
            TStopwatch watch(round.direct, server);
            TStopwatch part(round.directRows, server);
            rows.write(b, t);
        }
        TStopwatch watch(round.direct, server);
        TStopwatch part(round.directIndexes, server);
        CreateIndexes(b, &indexes, t);
    }
    {
        TStopwatch watch(round.direct, server);
        TStopwatch part(round.directIndexes, server);
        CreateIndexes(b, indexes);
        for (const TObject& t : triggers)
            b.execDirect(t.create);
        if (b.engine() == TDbEngine::PostgreSQL) {
            // The identity columns go on from the rows' largest key, as after the generator.
            std::vector<std::pair<QString, QString>> identities;
            for (auto q = b.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                                "WHERE table_schema = current_schema() AND is_identity = 'YES'"));
                 q.next();)
                identities.push_back({q.value(0).toString(), q.value(1).toString()});
            for (const auto& [table, key] : identities)
                b.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), max(%1)) FROM %2 HAVING max(%1) IS NOT NULL")
                             .arg(key, table),
                         {table, key});
        }
    }
    TStopwatch watch(round.direct, server);
    TStopwatch part(round.directStatistics, server);
    TLibraryGenerator::EndBulkLoad(b);
}

// The median of each figure of the rounds.
TCost medianCost(const std::vector<TRound>& rounds, TCost TRound::*what)
{
    std::vector<double> wall, cpu, server;
    for (const TRound& r : rounds) {
        wall.push_back((r.*what).wall);
        cpu.push_back((r.*what).cpu);
        server.push_back((r.*what).server);
    }
    return {median(wall), median(cpu), median(server), (rounds.front().*what).serverKnown};
}

void printCost(const char* what, const TCost& c)
{
    std::printf("%-46s %9.1f %9.1f", what, c.wall, c.cpu);
    if (c.serverKnown)
        std::printf(" %9.1f %9.1f", c.server, c.cpu + c.server);
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("The generator beside the same rows written directly."));
    cli.addHelpOption();
    const TToolDbArgs dbArgs(cli);
    const TGenArgs genArgs(cli);
    const QCommandLineOption directDatabase(QStringLiteral("direct-database"),
                                            QStringLiteral("PostgreSQL: the database the rows are written into directly."),
                                            QStringLiteral("name"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds of both, alternating."), QStringLiteral("n"),
                                    QStringLiteral("1"));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("SQLite: keep both files of the last round."));
    cli.addOptions({directDatabase, rounds, keep});
    cli.process(app);

    TGenOptions o;
    TDbParams pa;
    QString error;
    if (!genArgs.options(cli, &o, &error) || !dbArgs.params(cli, &pa, &error))
        die(error);
    TDbParams pb = pa;
    if (pa.engine == TDbEngine::SQLite) {
        pb.path = pa.path + QStringLiteral(".direct");
        for (const QString& f : {pa.path, pb.path})
            if (QFile::exists(f))
                die(QStringLiteral("%1 exists already").arg(f));
    } else {
        if (!cli.isSet(directDatabase))
            die(QStringLiteral("--direct-database names the second database"));
        pb.database = cli.value(directDatabase);
    }

    std::vector<TRound> done(std::size_t(std::max(1, cli.value(rounds).toInt())));
    TDbConnection a, b;
    for (TRound& round : done) {
        const bool again = &round != &done.front();
        a.close();
        b.close();
        runGenerator(pa, o, a, round, again);
        runDirect(a, pb, b, round, again);
    }

    std::printf("bench_gen: %s, %d books, %d periodicals, %d readers, %d loans, %d periodical loans, %d reservations; "
                "median of %d rounds\n",
                qPrintable(DbEngineName(a.engine())), o.books, o.magazines, o.readers, o.loans, o.magazineLoans, o.reservations,
                int(done.size()));
    const TCost generator = medianCost(done, &TRound::generator), direct = medianCost(done, &TRound::direct);
    std::printf("%-46s %9s %9s", "", "wall s", "CPU s");
    if (generator.serverKnown)
        std::printf(" %9s %9s", "server s", "CPU+srv s");
    std::printf("\n");
    for (std::size_t i = 0; i < done.front().steps.size(); ++i) {
        std::vector<double> wall, cpu, server;
        for (const TRound& r : done) {
            wall.push_back(r.steps[i].second.wall);
            cpu.push_back(r.steps[i].second.cpu);
            server.push_back(r.steps[i].second.server);
        }
        printCost(qPrintable(QStringLiteral("  generator: ") + done.front().steps[i].first),
                  {median(wall), median(cpu), median(server), generator.serverKnown});
    }
    printCost("generator", generator);
    printCost("  direct: rows", medianCost(done, &TRound::directRows));
    printCost("  direct: indexes and triggers", medianCost(done, &TRound::directIndexes));
    printCost("  direct: statistics", medianCost(done, &TRound::directStatistics));
    printCost("direct, indexes after", direct);
    const double cpuA = generator.cpu + generator.server, cpuB = direct.cpu + direct.server;
    std::printf("%-36s %8.2fx %8.2fx  (aim: within 1.3x)\n", "ratio", direct.wall > 0 ? generator.wall / direct.wall : 0.0,
                cpuB > 0 ? cpuA / cpuB : 0.0);
    const QStringList diff = differences(a, b);
    std::printf("same rows, indexes and triggers: %s\n", diff.isEmpty() ? "yes" : qPrintable(QStringLiteral("no: ") + diff.join(u' ')));

    a.close();
    b.close();
    if (pa.engine == TDbEngine::SQLite && !cli.isSet(keep))
        for (const QString& f : {pa.path, pb.path})
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(f + QLatin1String(suffix));
    return diff.isEmpty() ? 0 : 1;
}
