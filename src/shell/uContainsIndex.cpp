#include "uContainsIndex.h"

#include "uSchema.h"
#include "uTableDef.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

bool isLite(TDbEngine engine)
{
    return engine == TDbEngine::SQLite;
}

// The name as text on both engines (PostgreSQL keeps it as citext).
QString nameText(const QString& row, TDbEngine engine)
{
    return isLite(engine) ? row + QStringLiteral(".Name") : QStringLiteral("CAST(%1.Name AS TEXT)").arg(row);
}

// The grams of `row`'s name: one row per distinct piece, with the row's Id.
QString gramsOf(const QString& row, TDbEngine engine)
{
    const QString name = nameText(row, engine);
    return QStringLiteral("SELECT DISTINCT substr(lower(%1), p.N, 2), %2.Id FROM GramPos p WHERE p.N <= length(%1)")
        .arg(name, row);
}

QString triggerName(const QString& table, const char* what)
{
    return QStringLiteral("tr_%1_gram%2").arg(table.toLower(), QString::fromLatin1(what));
}

// The longest name the indexed tables hold.
int longestName()
{
    int width = 0;
    for (const QString& t : TContainsIndex::IndexedTables())
        if (const TTableDef* def = TSchema::Table(t))
            if (const TColumnDef* c = def->column(QStringLiteral("Name")))
                width = std::max(width, c->width);
    return width;
}

QStringList tableStatements(TDbEngine engine)
{
    QStringList out;
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS GramPos (N INTEGER PRIMARY KEY)");
    // Grams compare by their code points on both engines: a single character finds its grams
    // as the range from itself to itself followed by the highest code point.
    const QString gramType = isLite(engine) ? QStringLiteral("TEXT") : QStringLiteral("TEXT COLLATE \"C\"");
    const QString tail = isLite(engine) ? QStringLiteral(" WITHOUT ROWID") : QString();
    for (const QString& t : TContainsIndex::IndexedTables())
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Gram %2 NOT NULL, Id INTEGER NOT NULL, PRIMARY KEY (Gram, Id))%3")
                   .arg(TContainsIndex::GramTable(t), gramType, tail);
    // The search codes, searched by prefix beside the names.
    for (const QString& t : TContainsIndex::IndexedTables())
        for (const QString& c : TContainsIndex::CodeColumns()) {
            const QString name = QStringLiteral("ix_%1_%2").arg(t, c).toLower();
            out << (isLite(engine) ? QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, t, c)
                                   : QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (lower(CAST(%3 AS TEXT)) text_pattern_ops)")
                                         .arg(name, t, c));
        }
    return out;
}

QString fillPositions()
{
    QStringList rows;
    const int n = longestName();
    for (int i = 1; i <= n; ++i)
        rows << QStringLiteral("(%1)").arg(i);
    return QStringLiteral("INSERT INTO GramPos (N) VALUES ") + rows.join(u',');
}

QStringList triggerStatements(TDbEngine engine)
{
    QStringList out;
    for (const QString& t : TContainsIndex::IndexedTables()) {
        const QString g = TContainsIndex::GramTable(t);
        // A row's grams are found again from its old name, by the index's own key.
        const QString removeOld = QStringLiteral("DELETE FROM %1 WHERE Id = OLD.Id AND Gram IN "
                                                 "(SELECT substr(lower(%2), p.N, 2) FROM GramPos p WHERE p.N <= length(%2))")
                                      .arg(g, nameText(QStringLiteral("OLD"), engine));
        const QString addNew = QStringLiteral("INSERT INTO %1 (Gram, Id) %2").arg(g, gramsOf(QStringLiteral("NEW"), engine));
        // Lower-case names that compare equal have the same grams.
        const QString changed = QStringLiteral("OLD.Id <> NEW.Id OR lower(%1) IS DISTINCT FROM lower(%2)")
                                    .arg(nameText(QStringLiteral("OLD"), engine), nameText(QStringLiteral("NEW"), engine));
        if (isLite(engine)) {
            const QString liteChanged = QString(changed).replace(QStringLiteral("IS DISTINCT FROM"), QStringLiteral("IS NOT"));
            out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3; END").arg(triggerName(t, "_ins"), t, addNew)
                << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3; END").arg(triggerName(t, "_del"), t, removeOld)
                << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF Name, Id ON %2 WHEN %3 BEGIN %4; %5; END")
                       .arg(triggerName(t, "_upd"), t, liteChanged, removeOld, addNew);
        } else {
            const QString fn = QStringLiteral("%1_gram").arg(t.toLower());
            out << QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                  "IF TG_OP <> 'INSERT' THEN %2; END IF; "
                                  "IF TG_OP <> 'DELETE' THEN %3; END IF; "
                                  "RETURN NULL; END $$")
                       .arg(fn, removeOld, addNew)
                << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %3()")
                       .arg(triggerName(t, ""), t, fn)
                << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF Name, Id ON %2 FOR EACH ROW WHEN (%3) EXECUTE FUNCTION %4()")
                       .arg(triggerName(t, "_upd"), t, changed, fn);
        }
    }
    return out;
}

// The word's characters (code points, as both engines count them in substr and length).
int characterCount(const QString& text)
{
    return int(text.toUcs4().size());
}

// The pieces of a word looked up: the first, middle and last pair (every character of a word up
// to five long, and enough of a longer one to leave few rows for the LIKE), as positions.
QList<int> gramPositions(int n)
{
    QList<int> at{1, (n + 1) / 2, n - 1};
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

const QString kWord = QStringLiteral("lower(CAST(? AS TEXT))");
constexpr int kRankRows = 50000;   // how far the pieces are counted to find the rarest

QString gramAt(int pos)
{
    return QStringLiteral("substr(%1, %2, 2)").arg(kWord).arg(pos);
}

// The rows of the gram table `g` holding the pieces of the word, and the values bound to it. The
// rarest piece leads: SQLite has no statistics of single values and reads the tables in the
// order written (CROSS JOIN); PostgreSQL has them and chooses itself.
TSqlCondition gramRows(TDbConnection& conn, const QString& g, const QString& text)
{
    const int n = characterCount(text);
    if (n == 1) {
        // The character's grams: itself (the last character of a name) and every pair it begins.
        return TSqlCondition(QStringLiteral("SELECT g1.Id FROM %1 g1 WHERE g1.Gram >= %2 AND g1.Gram <= %2 || ?").arg(g, kWord),
                             {text, text, QString::fromUcs4(U"\U0010FFFF")});
    }
    QList<int> at = gramPositions(n);
    if (at.size() > 1 && conn.engine() == TDbEngine::SQLite) {
        QStringList counts;
        QVariantList values;
        for (int pos : std::as_const(at)) {
            counts << QStringLiteral("(SELECT count(*) FROM (SELECT 1 FROM %1 WHERE Gram = %2 LIMIT %3) x)").arg(g, gramAt(pos)).arg(kRankRows);
            values << text;
        }
        auto q = conn.exec(QStringLiteral("SELECT ") + counts.join(u','), values);
        QList<std::pair<int, int>> ranked;
        if (q.next())
            for (int i = 0; i < at.size(); ++i)
                ranked.append({q.value(i).toInt(), at[i]});
        std::stable_sort(ranked.begin(), ranked.end());
        for (int i = 0; i < ranked.size(); ++i)
            at[i] = ranked[i].second;
    }
    QStringList from, where;
    QVariantList values;
    for (int i = 0; i < at.size(); ++i) {
        from << QStringLiteral("%1 g%2").arg(g).arg(i + 1);
        where << QStringLiteral("g%1.Gram = %2").arg(i + 1).arg(gramAt(at[i]));
        values << text;
        if (i > 0)
            where << QStringLiteral("g%1.Id = g1.Id").arg(i + 1);
    }
    return TSqlCondition(QStringLiteral("SELECT g1.Id FROM %1 WHERE %2").arg(from.join(QStringLiteral(" CROSS JOIN ")), where.join(QStringLiteral(" AND "))),
                         values);
}

} // namespace

const QStringList& TContainsIndex::IndexedTables()
{
    static const QStringList tables{QStringLiteral("Bookinfo"), QStringLiteral("Magzinfo"), QStringLiteral("Readerinfo")};
    return tables;
}

QString TContainsIndex::GramTable(const QString& table)
{
    for (const QString& t : IndexedTables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return t + QStringLiteral("Gram");
    return {};
}

QStringList TContainsIndex::CreateStatements(TDbEngine engine)
{
    return tableStatements(engine) << fillPositions() << triggerStatements(engine);
}

void TContainsIndex::DropTriggers(TDbConnection& conn)
{
    for (const QString& t : IndexedTables()) {
        if (isLite(conn.engine())) {
            for (const char* what : {"_ins", "_del", "_upd"})
                conn.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(triggerName(t, what)));
        } else {
            for (const char* what : {"", "_upd"})
                conn.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(triggerName(t, what), t));
        }
    }
}

void TContainsIndex::Rebuild(TDbConnection& conn)
{
    std::unique_ptr<TTransaction> tx;
    if (!conn.inTransaction())
        tx = std::make_unique<TTransaction>(conn);
    const TDbEngine engine = conn.engine();
    for (const QString& sql : tableStatements(engine))
        conn.execDirect(sql);
    conn.execDirect(QStringLiteral("DELETE FROM GramPos"));
    conn.execDirect(fillPositions());
    DropTriggers(conn);
    for (const QString& t : IndexedTables()) {
        const QString g = GramTable(t);
        conn.execDirect(QStringLiteral("DELETE FROM %1").arg(g));
        // In key order, so the index is written front to back. SQLite drops a piece a name has
        // twice as it meets the key already written, in the one sort of the ORDER BY (a third
        // of the time of sorting them apart for the DISTINCT first); the table starts empty, so
        // nothing else is dropped.
        const QString name = nameText(QStringLiteral("k"), engine);
        conn.execDirect(QStringLiteral("INSERT %1INTO %2 (Gram, Id) SELECT %3substr(lower(%4), p.N, 2) AS Gram, k.Id "
                                       "FROM %5 k JOIN GramPos p ON p.N <= length(%4) ORDER BY 1, 2")
                            .arg(isLite(engine) ? QStringLiteral("OR IGNORE ") : QString(), g,
                                 isLite(engine) ? QString() : QStringLiteral("DISTINCT "), name, t));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(g));
    }
    for (const QString& sql : triggerStatements(engine))
        conn.execDirect(sql);
    if (tx)
        tx->commit();
}

TSqlCondition TContainsIndex::NameSearch(TDbConnection& conn, const QString& table, const QString& alias, const QString& text,
                                         TNameSearch what, int keyRows, bool* byKey)
{
    if (byKey)
        *byKey = false;
    const TDbDialect& d = conn.dialect();
    const bool codes = what == TNameSearch::NameOrCodes;
    TSqlCondition exact(d.like(alias + QStringLiteral("Name")), {LikePattern(text)});
    if (codes)
        for (const QString& c : CodeColumns())
            exact = exact || CodePrefix(d, alias + c, text);
    const QString g = GramTable(table);
    if (text.isEmpty() || g.isEmpty())
        return exact;

    // The rows that may match: those the contains index finds, and those whose search codes
    // begin with the text (through their indexes).
    QList<TSqlCondition> parts{gramRows(conn, g, text)};
    if (codes)
        for (const QString& c : CodeColumns()) {
            const TSqlCondition prefix = CodePrefix(d, c, text);
            parts << TSqlCondition(QStringLiteral("SELECT Id FROM %1 WHERE %2").arg(table, prefix.sql()), prefix.values());
        }
    // How many, each part counted no further than needed to call the text common.
    QStringList counts, unions;
    QVariantList values;
    for (const TSqlCondition& part : std::as_const(parts)) {
        counts << QStringLiteral("(SELECT count(*) FROM (%1 LIMIT %2) x)").arg(part.sql()).arg(keyRows + 1);
        unions << part.sql();
        values += part.values();
    }
    const int found = conn.scalar(QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")), values).toInt();
    if (found > keyRows) {
        if (!codes || !isLite(conn.engine()))
            return exact;
        // SQLite tests the rows along the name index from the index alone when the codes' rows
        // are given by their key (the same rows as the codes' LIKE), instead of reading each row.
        QStringList codeRows;
        QVariantList codeValues;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            codeRows << parts[i].sql();
            codeValues += parts[i].values();
        }
        return TSqlCondition(d.like(alias + QStringLiteral("Name")), {LikePattern(text)}) ||
               TSqlCondition(QStringLiteral("%1Id IN (%2)").arg(alias, codeRows.join(QStringLiteral(" UNION "))), codeValues);
    }
    // Few rows: the list reads just them by their key and sorts them. PostgreSQL takes them as one
    // array, which its planner reads by the key's index; a subquery there would be tested row by
    // row.
    // SQLite is also told that the row exists (Id = Id), so that an outer join of the table may
    // be read from these rows; PostgreSQL concludes that from the LIKE.
    if (byKey)
        *byKey = true;
    const QString in = isLite(conn.engine()) ? QStringLiteral("%1Id IN (%2) AND %1Id = %1Id") : QStringLiteral("%1Id = ANY (ARRAY(%2))");
    return TSqlCondition(in.arg(alias, unions.join(QStringLiteral(" UNION "))), values) && exact;
}

TSqlCondition TContainsIndex::CodePrefix(const TDbDialect& d, const QString& expr, const QString& text)
{
    const QString pattern = LikePattern(text, TLikeMode::StartsWith);
    if (d.engine() == TDbEngine::SQLite)
        return TSqlCondition(d.like(expr), {pattern});
    // What ILIKE does, lowering both sides, written so that the lower-case index serves it.
    return TSqlCondition(QStringLiteral("lower(CAST(%1 AS TEXT)) LIKE lower(CAST(? AS TEXT)) ESCAPE '%2'").arg(expr, QString(LikeEscapeChar)),
                         {pattern});
}

const QStringList& TContainsIndex::CodeColumns()
{
    static const QStringList columns{QStringLiteral("Py"), QStringLiteral("Wb"), QStringLiteral("Wbh")};
    return columns;
}
