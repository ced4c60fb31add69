#pragma once

// What the benchmarks over a library share: their command line, the offscreen platform without
// its notes, the large library opened as the program opens it, the plain statements their
// figures are set beside, and the layout rows of windows a library was made without.

#include "uBench.h"
#include "uDMData.h"
#include "uMsgSeam.h"
#include "uSchema.h"
#include "uSeedData.h"
#include "uToolArgs.h"

#include <QCommandLineParser>
#include <QSqlRecord>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>

// The offscreen platform's notes about window sizes are no figures.
inline void QuietBenchMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(message));
}

// Before the application object: the windows are drawn offscreen unless told otherwise.
inline void UseOffscreenWindows()
{
    qInstallMessageHandler(QuietBenchMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The command line of a run over a library: help, the database's options and how many rounds
// each step is timed. Programs add their own options to `cli` before processing it.
class TBenchCommandLine {
public:
    TBenchCommandLine(const QString& roundsHelp, const QString& roundsByDefault)
        : db(withHelp(cli)), m_rounds(QStringLiteral("rounds"), roundsHelp, QStringLiteral("n"), roundsByDefault),
          m_pageCache(QStringLiteral("page-cache-kb"), QStringLiteral("SQLite: the pages the connection keeps, in kilobytes."),
                      QStringLiteral("kb"), QString::number(TDbParams::DefaultPageCacheKb))
    {
        cli.addOption(m_rounds);
        cli.addOption(m_pageCache);
    }
    int rounds() const { return std::max(1, cli.value(m_rounds).toInt()); }
    int pageCacheKb() const { return cli.value(m_pageCache).toInt(); }

    QCommandLineParser cli;
    const TToolDbArgs db;

private:
    static QCommandLineParser& withHelp(QCommandLineParser& parser)
    {
        parser.addHelpOption();
        return parser;
    }
    QCommandLineOption m_rounds;
    QCommandLineOption m_pageCache;
};

// Opens the database the command line names, with the schema's column kinds; false, after a
// line on stderr, when it cannot.
inline bool OpenBenchConnection(const char* program, const TBenchCommandLine& args, TDbConnection& db)
{
    TDbParams p;
    QString error;
    const bool named = args.db.params(args.cli, &p, &error);
    p.pageCacheKb = args.pageCacheKb();
    if (!named || !db.open(p, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
        return false;
    }
    TSchema::DescribeColumns(db);
    return true;
}

// The library of a run: opened from the command line into the data module and made the
// program's, with a seam that shows nothing, until the run ends.
class TBenchLibrary {
public:
    TBenchLibrary() = default;
    TBenchLibrary(const TBenchLibrary&) = delete;
    TBenchLibrary& operator=(const TBenchLibrary&) = delete;
    ~TBenchLibrary()
    {
        if (!m_open)
            return;
        SetMsgSeam(nullptr);
        DMData = nullptr;
    }
    // False, after a line on stderr, when the library cannot be opened. `seam` replaces the
    // silent one.
    bool open(const char* program, const TBenchCommandLine& args, TMsgSeam* seam = nullptr)
    {
        if (!OpenBenchConnection(program, args, dm.ADOConnection1))
            return false;
        DMData = &dm;
        SetMsgSeam(seam ? seam : &m_silent);
        m_open = true;
        return true;
    }
    TDbConnection& db() { return dm.ADOConnection1; }

    TDMData dm;

private:
    TSilentSeam m_silent;
    bool m_open = false;
};

// Reads every value of the rows a plain query gives (`maxRows` of them when not negative), as
// a window showing them would; the rows read.
template <class TQuery>
int ReadEveryValue(TQuery& q, int maxRows = -1)
{
    const int columns = q.record().count();
    int rows = 0;
    while ((maxRows < 0 || rows < maxRows) && q.next()) {
        for (int c = 0; c < columns; ++c)
            (void)q.value(c);
        ++rows;
    }
    return rows;
}

// Gives the modules named (their codes) the module and layout rows a new database starts with,
// when the library was made before them: false, and nothing written, when the first module has
// its row already.
inline bool AddSeedLayouts(TDbConnection& db, const QStringList& modules)
{
    if (db.scalar(QStringLiteral("SELECT 1 FROM ModuleTable WHERE ModuleCode = ?"), {modules.value(0)}).isValid())
        return false;
    TTransaction t(db);
    QStringList tables;
    for (const TSeedData::TModuleRow& m : TSeedData::ModuleRows())
        if (modules.contains(m.moduleCode)) {
            tables << m.tableCode;
            db.exec(QStringLiteral("INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES (?, ?)"), {m.moduleCode, m.tableCode});
        }
    for (const QString& table : tables)
        db.exec(QStringLiteral("DELETE FROM TableStructure WHERE TableCode = ?"), {table});
    for (const TSeedData::TLayoutRow& r : TSeedData::LayoutRows())
        if (tables.contains(r.tableCode))
            db.exec(QStringLiteral("INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, ColumnsLength, IsKey, "
                                   "IsVisible) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {r.tableCode, r.columnsCode, r.columnsName, r.tableOrder, r.columnsLength, r.isKey, r.isVisible});
    t.commit();
    return true;
}

// Takes away again what AddSeedLayouts added for the same modules.
inline void RemoveSeedLayouts(TDbConnection& db, const QStringList& modules)
{
    TTransaction t(db);
    for (const TSeedData::TModuleRow& m : TSeedData::ModuleRows())
        if (modules.contains(m.moduleCode)) {
            db.exec(QStringLiteral("DELETE FROM ModuleTable WHERE ModuleCode = ?"), {m.moduleCode});
            db.exec(QStringLiteral("DELETE FROM TableStructure WHERE TableCode = ?"), {m.tableCode});
        }
    t.commit();
}
