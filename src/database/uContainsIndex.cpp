#include "uContainsIndex.h"

#include "uClassCounts.h"

#include "uItemKind.h"
#include "uSchema.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

bool isLite(TDbEngine engine)
{
    return engine == TDbEngine::SQLite;
}

// The indexed columns.
// A code's pieces are its endings: codes are short and made of few characters (digits), so that
// any pair of them is common, where the endings beginning with a word are the codes holding it.
struct TIndexedColumn {
    const char* table;
    const char* column;
    bool endings = false;
};
constexpr TIndexedColumn kColumns[] = {
    {"Bookinfo", "Name"},         {"Magzinfo", "Name"},         {"Readerinfo", "Name"},         {"Bookinfo", "Writer"},
    {"Magzinfo", "Writer"},       {"Bookinfo", "Code", true},   {"Magzinfo", "Code", true},   {"Readerinfo", "Code", true},
};

// The loan tables with the reservations' index, and their items.
struct TLoanTable {
    const char* loans;
    const char* items;
};
constexpr TLoanTable kLoans[] = {{"Borrowinfo", "Bookinfo"}, {"Borrowinfo1", "Magzinfo"}};

QString latin(const char* s)
{
    return QString::fromLatin1(s);
}

const TIndexedColumn* indexedColumn(const QString& table, const QString& column)
{
    for (const TIndexedColumn& c : kColumns)
        if (latin(c.table).compare(table, Qt::CaseInsensitive) == 0 && latin(c.column).compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The positions a piece may start at: far beyond the longest text any indexed column holds.
constexpr int kPositions = 1024;

// The engine's lower case of a text expression (PostgreSQL keeps the texts as citext).
QString lowerOf(const QString& expr, TDbEngine engine)
{
    return isLite(engine) ? QStringLiteral("lower(%1)").arg(expr) : QStringLiteral("lower(CAST(%1 AS TEXT))").arg(expr);
}

// The pieces of the lower-case text expression `low`: every character and every pair of
// neighbouring characters, one row each (Gram).
QString piecesOf(const QString& low, bool endings = false)
{
    if (endings)
        return QStringLiteral("SELECT substr(%1, p.N) AS Gram FROM GramPos p WHERE p.N <= length(%1)").arg(low);
    return QStringLiteral("SELECT substr(%1, p.N, 1) AS Gram FROM GramPos p WHERE p.N <= length(%1) "
                          "UNION SELECT substr(%1, p.N, 2) FROM GramPos p WHERE p.N < length(%1)")
        .arg(low);
}

QString triggerName(const TIndexedColumn& c, const char* suffix)
{
    return QStringLiteral("tr_%1_%2text%3").arg(latin(c.table).toLower(), latin(c.column).toLower(), latin(suffix));
}

QString functionName(const TIndexedColumn& c)
{
    return QStringLiteral("%1_%2text").arg(latin(c.table).toLower(), latin(c.column).toLower());
}

QStringList tableStatements(TDbEngine engine)
{
    QStringList out;
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS GramPos (N INTEGER PRIMARY KEY)");
    // Pieces compare by their code points (looked up by equality only); the texts as the
    // engine compares text by default, which is how the indexed columns sort: SQLite's NOCASE
    // and PostgreSQL's citext order the lower case of their texts so.
    const QString piece = isLite(engine) ? QStringLiteral("TEXT") : QStringLiteral("TEXT COLLATE \"C\"");
    const QString tail = isLite(engine) ? QStringLiteral(" WITHOUT ROWID") : QString();
    for (const TIndexedColumn& c : kColumns) {
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Low TEXT NOT NULL PRIMARY KEY, N INTEGER NOT NULL)%2")
                   .arg(TContainsIndex::TextTable(latin(c.table), latin(c.column)), tail)
            << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Gram %2 NOT NULL, Low TEXT NOT NULL, PRIMARY KEY (Gram, Low))%3")
                   .arg(TContainsIndex::GramTable(latin(c.table), latin(c.column)), piece, tail);
    }
    // Rows of no key of their own: a reservation may have no date.
    for (const TLoanTable& l : kLoans) {
        const QString g = TContainsIndex::ReservedGramTable(latin(l.loans));
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Gram %2 NOT NULL, BorrowDate DATE, Id INTEGER NOT NULL)").arg(g, piece)
            << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_gram ON %2 (Gram, BorrowDate, Id)").arg(g.toLower(), g)
            << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_id ON %2 (Id)").arg(g.toLower(), g);
    }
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
    return QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                          "INSERT INTO GramPos (N) SELECT x FROM n")
        .arg(kPositions);
}

// The statements that count a row's text `value` (an expression: NEW.Name) in, and take it out
// again. Each does nothing for a null or empty text; the pieces are written with the text's first
// row and go with its last.
QStringList addText(const TIndexedColumn& c, const QString& value, TDbEngine engine)
{
    const QString texts = TContainsIndex::TextTable(latin(c.table), latin(c.column));
    const QString low = lowerOf(value, engine);
    return {QStringLiteral("INSERT INTO %1 (Low, N) SELECT %2, 1 WHERE %3 <> '' ON CONFLICT (Low) DO UPDATE SET N = %1.N + 1")
                .arg(texts, low, value),
            QStringLiteral("INSERT INTO %1 (Gram, Low) SELECT x.Gram, %2 FROM (%3) x WHERE EXISTS (SELECT 1 FROM %4 WHERE Low = %2 AND N = 1)")
                .arg(TContainsIndex::GramTable(latin(c.table), latin(c.column)), low, piecesOf(low, c.endings), texts)};
}

QStringList removeText(const TIndexedColumn& c, const QString& value, TDbEngine engine)
{
    const QString texts = TContainsIndex::TextTable(latin(c.table), latin(c.column));
    const QString low = lowerOf(value, engine);
    return {QStringLiteral("UPDATE %1 SET N = N - 1 WHERE Low = %2").arg(texts, low),
            QStringLiteral("DELETE FROM %1 WHERE Low = %2 AND Gram IN (%3) AND EXISTS (SELECT 1 FROM %4 WHERE Low = %2 AND N <= 0)")
                .arg(TContainsIndex::GramTable(latin(c.table), latin(c.column)), low, piecesOf(low, c.endings), texts),
            QStringLiteral("DELETE FROM %1 WHERE Low = %2 AND N <= 0").arg(texts, low)};
}

QString body(const QStringList& statements)
{
    return statements.join(QStringLiteral("; "));
}

// PostgreSQL: the head of a trigger function ("%1" its name). Its few small statements are
// planned once and run again for every row (the program's sessions plan each run of their own
// statements for its values, which a row's trigger would pay at every row of an import), under
// the schema path of the session that made it.
QString pgFunctionHead()
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                          "SET plan_cache_mode = force_generic_plan ")
           + TDbDialect::PgOwnSearchPath + QStringLiteral(" AS $$ ");
}

QStringList columnTriggers(const TIndexedColumn& c, TDbEngine engine)
{
    const QString t = latin(c.table), column = latin(c.column);
    const QString oldValue = QStringLiteral("OLD.") + column, newValue = QStringLiteral("NEW.") + column;
    const QString add = body(addText(c, newValue, engine)), remove = body(removeText(c, oldValue, engine));
    // Texts whose lower case is the same are one text of the index.
    const QString changed = QStringLiteral("%1 IS DISTINCT FROM %2").arg(lowerOf(oldValue, engine), lowerOf(newValue, engine));
    QStringList out;
    if (isLite(engine)) {
        const QString liteChanged = QString(changed).replace(QStringLiteral("IS DISTINCT FROM"), QStringLiteral("IS NOT"));
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3; END").arg(triggerName(c, "_ins"), t, add)
            << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3; END").arg(triggerName(c, "_del"), t, remove)
            << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5; %6; END")
                   .arg(triggerName(c, "_upd"), column, t, liteChanged, remove, add);
    } else {
        const QString fn = functionName(c);
        out << (pgFunctionHead() + QStringLiteral("BEGIN "
                              "IF TG_OP <> 'INSERT' THEN %2; END IF; "
                              "IF TG_OP <> 'DELETE' THEN %3; END IF; "
                              "RETURN NULL; END $$"))
                   .arg(fn, remove, add)
            << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %3()")
                   .arg(triggerName(c, ""), t, fn)
            << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 FOR EACH ROW WHEN (%4) EXECUTE FUNCTION %5()")
                   .arg(triggerName(c, "_upd"), column, t, changed, fn);
    }
    return out;
}

// The reservations' index.
QString reserved()
{
    return QStringLiteral("'%1'").arg(LoanState::Reserved);
}

// The pieces of the titles of the reservations `r` (aliased r, with their items k) meeting
// `where`: (Gram, BorrowDate, Id) rows.
QString reservedPieces(const TLoanTable& l, const QString& where, TDbEngine engine)
{
    const QString low = lowerOf(QStringLiteral("k.Name"), engine);
    const QString from = QStringLiteral("FROM %1 r JOIN %2 k ON k.Code = r.Code").arg(latin(l.loans), latin(l.items));
    return QStringLiteral("SELECT substr(%1, p.N, 1), r.BorrowDate, r.Id %2 JOIN GramPos p ON p.N <= length(%1) WHERE r.State = %3 AND (%4) "
                          "UNION SELECT substr(%1, p.N, 2), r.BorrowDate, r.Id %2 JOIN GramPos p ON p.N < length(%1) WHERE r.State = %3 AND (%4)")
        .arg(low, from, reserved(), where);
}

QString addReserved(const TLoanTable& l, const QString& where, TDbEngine engine)
{
    return QStringLiteral("INSERT INTO %1 (Gram, BorrowDate, Id) %2")
        .arg(TContainsIndex::ReservedGramTable(latin(l.loans)), reservedPieces(l, where, engine));
}

QString removeReservedOf(const TLoanTable& l, const QString& code)
{
    return QStringLiteral("DELETE FROM %1 WHERE Id IN (SELECT Id FROM %2 WHERE Code = %3 AND State = %4)")
        .arg(TContainsIndex::ReservedGramTable(latin(l.loans)), latin(l.loans), code, reserved());
}

QString reservedTrigger(const TLoanTable& l, const QString& table, const char* suffix)
{
    return QStringLiteral("tr_%1_%2reserved%3")
        .arg(table.toLower(), table.compare(latin(l.loans), Qt::CaseInsensitive) == 0 ? QString() : latin(l.loans).toLower() + u'_',
             latin(suffix));
}

QStringList reservedTriggers(const TLoanTable& l, TDbEngine engine)
{
    const QString loans = latin(l.loans), items = latin(l.items);
    const QString g = TContainsIndex::ReservedGramTable(loans);
    const QString dropLoan = QStringLiteral("DELETE FROM %1 WHERE Id = OLD.Id").arg(g);
    const QString addLoan = addReserved(l, QStringLiteral("r.Id = NEW.Id"), engine);
    const QString wasOrIs = QStringLiteral("(OLD.State = %1 OR NEW.State = %1)").arg(reserved());
    // An item's code or title changing: the reservations of its old and new code again.
    const QString itemChanged = QStringLiteral("%1 IS DISTINCT FROM %2 OR OLD.Code IS DISTINCT FROM NEW.Code")
                                    .arg(lowerOf(QStringLiteral("OLD.Name"), engine), lowerOf(QStringLiteral("NEW.Name"), engine));
    const QString dropOld = removeReservedOf(l, QStringLiteral("OLD.Code")), dropNew = removeReservedOf(l, QStringLiteral("NEW.Code"));
    const QString addItem = addReserved(l, QStringLiteral("r.Code = NEW.Code"), engine);
    QStringList out;
    if (isLite(engine)) {
        const QString liteChanged = QString(itemChanged).replace(QStringLiteral("IS DISTINCT FROM"), QStringLiteral("IS NOT"));
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN NEW.State = %3 BEGIN %4; END")
                   .arg(reservedTrigger(l, loans, "_ins"), loans, reserved(), addLoan)
            << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 WHEN OLD.State = %3 BEGIN %4; END")
                   .arg(reservedTrigger(l, loans, "_del"), loans, reserved(), dropLoan)
            << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF State, Code, BorrowDate, Id ON %2 WHEN %3 BEGIN %4; %5; END")
                   .arg(reservedTrigger(l, loans, "_upd"), loans, wasOrIs, dropLoan, addLoan)
            << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3; END").arg(reservedTrigger(l, items, "_ins"), items, addItem)
            << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3; END").arg(reservedTrigger(l, items, "_del"), items, dropOld)
            << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF Name, Code ON %2 WHEN %3 BEGIN %4; %5; %6; END")
                   .arg(reservedTrigger(l, items, "_upd"), items, liteChanged, dropOld, dropNew, addItem);
    } else {
        // A reservation's pieces are those of its item's title, read from the item, and an item's
        // new title or code takes the pieces of its reservations: the two wait for each other as
        // the counts by class do (uClassCounts.h). A reservation holds its item before it reads
        // the title (a title changed meanwhile is read as committed); one whose item is not
        // there waits for the items being catalogued under its code (the code's guard, shared),
        // which take that guard alone.
        const QString loanFn = QStringLiteral("%1_reserved").arg(loans.toLower());
        const QString itemFn = QStringLiteral("%1_%2_reserved").arg(items.toLower(), loans.toLower());
        const QString holdItem =
            QStringLiteral(
                "IF NEW.State = %1 THEN PERFORM 1 FROM %2 k WHERE lower(k.Code::text) = lower(NEW.Code::text) "
                "FOR SHARE; IF NOT FOUND THEN %3; END IF; END IF")
                .arg(reserved(), items, TClassCounts::CodeGuard(items, QStringLiteral("NEW.Code"), true));
        out << (pgFunctionHead() + QStringLiteral("BEGIN "
                              "IF TG_OP <> 'INSERT' THEN %2; END IF; "
                              "IF TG_OP <> 'DELETE' THEN %3; %4; END IF; "
                              "RETURN NULL; END $$"))
                   .arg(loanFn, dropLoan, holdItem, addLoan)
            << QStringLiteral(
                   "CREATE TRIGGER %1 AFTER INSERT ON %2 FOR EACH ROW WHEN (NEW.State = %3) EXECUTE FUNCTION %4()")
                   .arg(reservedTrigger(l, loans, "_ins"), loans, reserved(), loanFn)
            << QStringLiteral(
                   "CREATE TRIGGER %1 AFTER DELETE ON %2 FOR EACH ROW WHEN (OLD.State = %3) EXECUTE FUNCTION %4()")
                   .arg(reservedTrigger(l, loans, "_del"), loans, reserved(), loanFn)
            << QStringLiteral(
                   "CREATE TRIGGER %1 AFTER UPDATE OF State, Code, BorrowDate, Id ON %2 FOR EACH ROW WHEN %3 EXECUTE FUNCTION %4()")
                   .arg(reservedTrigger(l, loans, "_upd"), loans, wasOrIs, loanFn)
            << (pgFunctionHead() + QStringLiteral("BEGIN "
                              "IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND OLD.Code IS DISTINCT FROM NEW.Code) THEN "
                              "%5; END IF; "
                              "IF TG_OP <> 'INSERT' THEN %2; END IF; "
                              "IF TG_OP = 'UPDATE' THEN %3; END IF; "
                              "IF TG_OP <> 'DELETE' THEN %4; END IF; "
                              "RETURN NULL; END $$"))
                   .arg(itemFn, dropOld, dropNew, addItem,
                        TClassCounts::CodeGuard(items, QStringLiteral("NEW.Code"), false))
            << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %3()")
                   .arg(reservedTrigger(l, items, ""), items, itemFn)
            << QStringLiteral(
                   "CREATE TRIGGER %1 AFTER UPDATE OF Name, Code ON %2 FOR EACH ROW WHEN (%3) EXECUTE FUNCTION %4()")
                   .arg(reservedTrigger(l, items, "_upd"), items, itemChanged, itemFn);
    }
    return out;
}

QStringList triggerStatements(TDbEngine engine)
{
    QStringList out;
    for (const TIndexedColumn& c : kColumns)
        out << columnTriggers(c, engine);
    for (const TLoanTable& l : kLoans)
        out << reservedTriggers(l, engine);
    return out;
}

// Every trigger of the index: (table, name); on PostgreSQL a trigger belongs to its table.
QList<std::pair<QString, QString>> triggerNames(TDbEngine engine)
{
    QList<std::pair<QString, QString>> out;
    const QList<const char*> suffixes = isLite(engine) ? QList<const char*>{"_ins", "_del", "_upd"} : QList<const char*>{"", "_upd"};
    for (const TIndexedColumn& c : kColumns)
        for (const char* s : suffixes)
            out.append({latin(c.table), triggerName(c, s)});
    for (const TLoanTable& l : kLoans) {
        for (const char* s : {"_ins", "_del", "_upd"})
            out.append({latin(l.loans), reservedTrigger(l, latin(l.loans), s)});
        for (const char* s : suffixes)
            out.append({latin(l.items), reservedTrigger(l, latin(l.items), s)});
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Searching

// How far the texts of each pair of a longer word are counted to find the rarest.
constexpr int kPairCount = 1000;
// How many pairs of a longer word are counted, from its beginning: more than the longest text of
// an indexed column has (a title of 100 characters), so that every pair of a word any text can
// hold is counted, and few enough that the one statement counting them stays far within what the
// engines take (PostgreSQL at most 1,664 columns in a result, SQLite 2,000), however long the
// word. A pair not counted is never the rarest; the word is still tested whole in each text.
constexpr int kPairsCounted = 127;

// The lower-case word through the engine, with the texts of each of its first pairs counted (no
// further than kPairCount): pairs[i] is the pair at position i + 1 of the lower-case word.
struct TLowered {
    QString word;
    QList<int> pairs;
};

// The word's characters (code points, as both engines count them in substr and length).
QList<uint> characters(const QString& text)
{
    return text.toUcs4();
}

QString piece(const QList<uint>& u, qsizetype at, qsizetype n)
{
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(u.constData()) + at, n);
}

// The smallest text after every text that begins with `prefix`; empty when there is none.
QString afterPrefix(const QString& prefix)
{
    QList<uint> u = characters(prefix);
    while (!u.isEmpty()) {
        uint c = u.last();
        if (c < 0x10FFFF) {
            ++c;
            if (c >= 0xD800 && c <= 0xDFFF)   // no surrogates in text
                c = 0xE000;
            u.last() = c;
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(u.constData()), u.size());
        }
        u.removeLast();
    }
    return {};
}

TLowered lowered(TDbConnection& conn, const QString& gramTable, const QString& text, bool countPairs)
{
    // The engine's lower case may have more characters than the text (a letter lowered into
    // two): pairs are counted as far as the program's lower case reaches, which is no shorter.
    const qsizetype n = std::min<qsizetype>(std::max(characters(text).size(), characters(text.toLower()).size()), kPairsCounted + 1);
    // The text is bound once, lowered once (w.x), and each pair taken from that.
    QStringList columns{QStringLiteral("w.x")};
    for (qsizetype i = 1; countPairs && i < n && n > 2; ++i)
        columns << QStringLiteral("(SELECT count(*) FROM (SELECT 1 FROM %1 WHERE Gram = substr(w.x, %2, 2) LIMIT %3) x%2)")
                       .arg(gramTable)
                       .arg(i)
                       .arg(kPairCount);
    TLowered out;
    auto q = conn.exec(QStringLiteral("SELECT %1 FROM (SELECT lower(CAST(? AS TEXT)) AS x) w").arg(columns.join(QStringLiteral(", "))),
                       {text});
    if (q.next()) {
        out.word = q.value(0).toString();
        for (qsizetype i = 1; i < columns.size(); ++i)
            out.pairs << q.value(int(i)).toInt();
    }
    return out;
}

// The rows' keys in `alias`Id: one of those the SELECTs give. PostgreSQL takes them as one array,
// which its planner reads by the key's index; a subquery there would be tested row by row.
// SQLite is also told that the row exists (Id = Id), so that an outer join of the table may be
// read from these rows; PostgreSQL concludes that from the other conditions.
TSqlCondition byKeys(TDbEngine engine, const QString& alias, const QList<TSqlCondition>& selects)
{
    QStringList sql;
    QVariantList values;
    for (const TSqlCondition& s : selects) {
        sql << s.sql();
        values += s.values();
    }
    const QString in = isLite(engine) ? QStringLiteral("%1Id IN (%2) AND %1Id = %1Id") : QStringLiteral("%1Id = ANY (ARRAY(%2))");
    return TSqlCondition(in.arg(alias, sql.join(QStringLiteral(" UNION "))), values);
}

// The rows of `table` holding the word in `column`: the SELECT of their Id, each text's rows
// found by the column's index.
TSqlCondition rowsOf(TDbEngine engine, const QString& table, const QString& column, const TContainsIndex::TWord& w)
{
    const TSqlCondition texts = w.TextsSelect();
    const QString in = isLite(engine) ? QStringLiteral("SELECT k.Id FROM %1 k WHERE k.%2 IN (%3)")
                                      : QStringLiteral("SELECT k.Id FROM %1 k WHERE k.%2 = ANY (ARRAY(SELECT CAST(x.Low AS CITEXT) FROM (%3) x))");
    return TSqlCondition(in.arg(table, column, texts.sql()), texts.values());
}

} // namespace

const QStringList& TContainsIndex::IndexedTables()
{
    static const QStringList tables{QStringLiteral("Bookinfo"), QStringLiteral("Magzinfo"), QStringLiteral("Readerinfo")};
    return tables;
}

bool TContainsIndex::Indexed(const QString& table, const QString& column)
{
    return indexedColumn(table, column) != nullptr;
}

QString TContainsIndex::TextTable(const QString& table, const QString& column)
{
    const TIndexedColumn* c = indexedColumn(table, column);
    return c ? latin(c->table) + latin(c->column) + QStringLiteral("Text") : QString();
}

QString TContainsIndex::GramTable(const QString& table, const QString& column)
{
    const TIndexedColumn* c = indexedColumn(table, column);
    return c ? latin(c->table) + latin(c->column) + QStringLiteral("Gram") : QString();
}

QString TContainsIndex::ReservedGramTable(const QString& loans)
{
    for (const TLoanTable& l : kLoans)
        if (latin(l.loans).compare(loans, Qt::CaseInsensitive) == 0)
            return latin(l.loans) + QStringLiteral("ReservedGram");
    return {};
}

QStringList TContainsIndex::Tables()
{
    QStringList out{QStringLiteral("GramPos")};
    for (const TIndexedColumn& c : kColumns)
        out << TextTable(latin(c.table), latin(c.column)) << GramTable(latin(c.table), latin(c.column));
    for (const TLoanTable& l : kLoans)
        out << ReservedGramTable(latin(l.loans));
    return out;
}

QStringList TContainsIndex::CreateStatements(TDbEngine engine)
{
    return tableStatements(engine) << fillPositions() << triggerStatements(engine);
}

void TContainsIndex::RefreshFunctions(TDbConnection& conn)
{
    if (isLite(conn.engine()))
        return;
    for (const QString& sql : triggerStatements(conn.engine()))
        if (sql.startsWith(QStringLiteral("CREATE OR REPLACE FUNCTION")))
            conn.execDirect(sql);
}

void TContainsIndex::DropTriggers(TDbConnection& conn)
{
    const bool lite = isLite(conn.engine());
    for (const auto& [table, name] : triggerNames(conn.engine()))
        conn.execDirect(lite ? QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name)
                             : QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table));
}

void TContainsIndex::Rebuild(TDbConnection& conn)
{
    std::unique_ptr<TTransaction> tx;
    if (!conn.inTransaction())
        tx = std::make_unique<TTransaction>(conn);
    const TDbEngine engine = conn.engine();
    DropTriggers(conn);
    // Each table made anew and filled in key order, so it is written front to back.
    for (const QString& table : Tables())
        conn.execDirect(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    for (const QString& sql : tableStatements(engine))
        conn.execDirect(sql);
    conn.execDirect(fillPositions());
    for (const TIndexedColumn& c : kColumns) {
        const QString texts = TextTable(latin(c.table), latin(c.column)), grams = GramTable(latin(c.table), latin(c.column));
        const QString low = lowerOf(QStringLiteral("k.") + latin(c.column), engine);
        conn.execDirect(QStringLiteral("INSERT INTO %1 (Low, N) SELECT %2, count(*) FROM %3 k WHERE k.%4 <> '' GROUP BY %2 ORDER BY 1")
                            .arg(texts, low, latin(c.table), latin(c.column)));
        conn.execDirect(c.endings ? QStringLiteral("INSERT INTO %1 (Gram, Low) SELECT substr(d.Low, p.N), d.Low FROM %2 d "
                                                   "JOIN GramPos p ON p.N <= length(d.Low) ORDER BY 1, 2")
                                        .arg(grams, texts)
                                  : QStringLiteral("INSERT INTO %1 (Gram, Low) SELECT substr(d.Low, p.N, 1), d.Low FROM %2 d "
                                                   "JOIN GramPos p ON p.N <= length(d.Low) UNION SELECT substr(d.Low, p.N, 2), d.Low "
                                                   "FROM %2 d JOIN GramPos p ON p.N < length(d.Low) ORDER BY 1, 2")
                                        .arg(grams, texts));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(texts));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(grams));
    }
    for (const TLoanTable& l : kLoans) {
        conn.execDirect(addReserved(l, QStringLiteral("1 = 1"), engine) + QStringLiteral(" ORDER BY 1, 2, 3"));
        conn.execDirect(QStringLiteral("ANALYZE %1").arg(ReservedGramTable(latin(l.loans))));
    }
    for (const QString& sql : triggerStatements(engine))
        conn.execDirect(sql);
    if (tx)
        tx->commit();
}

TSqlCondition TContainsIndex::TWord::Texts(const QString& g) const
{
    const TSqlCondition holds = Holds(g + QStringLiteral(".Low"));
    return holds.isEmpty() ? Piece(g) : Piece(g) && holds;
}

TSqlCondition TContainsIndex::TWord::Piece(const QString& g) const
{
    if (m_absent)
        return TSqlCondition(QStringLiteral("1 = 0"));
    if (m_endings)
        return m_gramEnd.isEmpty() ? TSqlCondition(QStringLiteral("%1.Gram >= ?").arg(g), {m_gram})
                                   : TSqlCondition(QStringLiteral("%1.Gram >= ? AND %1.Gram < ?").arg(g), {m_gram, m_gramEnd});
    return TSqlCondition(QStringLiteral("%1.Gram = ?").arg(g), {m_gram});
}

TSqlCondition TContainsIndex::TWord::Holds(const QString& low) const
{
    if (m_absent || m_endings || m_word == m_gram)
        return {};
    // Both in lower case: the text holds the word as it is. (PostgreSQL's planner takes the
    // position for as common as any test, where a LIKE of a long word looks rare to it, and
    // would then read every text of the piece to sort them rather than walk them in order.)
    return TSqlCondition(QStringLiteral("%1(%2, ?) > 0").arg(m_lite ? QStringLiteral("instr") : QStringLiteral("strpos"), low), {m_word});
}

TSqlCondition TContainsIndex::TWord::ContainedIn(const QString& expr) const
{
    const QString low = m_lite ? QStringLiteral("lower(%1)").arg(expr) : QStringLiteral("lower(CAST(%1 AS TEXT))").arg(expr);
    return TSqlCondition(QStringLiteral("%1(%2, ?) > 0").arg(m_lite ? QStringLiteral("instr") : QStringLiteral("strpos"), low), {m_word});
}

TSqlCondition TContainsIndex::TWord::TextsSelect() const
{
    const TSqlCondition t = Texts(QStringLiteral("g"));
    // (A text holding the word twice has two endings beginning with it.)
    return TSqlCondition(QStringLiteral("SELECT %1g.Low FROM %2 g WHERE %3").arg(m_endings ? QStringLiteral("DISTINCT ") : QString(), m_gramTable, t.sql()),
                         t.values());
}

bool TContainsIndex::ByEndings(const QString& table, const QString& column)
{
    const TIndexedColumn* c = indexedColumn(table, column);
    return c && c->endings;
}

TContainsIndex::TWord TContainsIndex::Find(TDbConnection& conn, const QString& table, const QString& column, const QString& text)
{
    TWord w;
    if (ByEndings(table, column)) {
        w.m_lite = isLite(conn.engine());
        w.m_gramTable = GramTable(table, column);
        w.m_endings = true;
        const QString low = text.isEmpty() ? QString() : lowered(conn, w.m_gramTable, text, false).word;
        if (!low.isEmpty()) {
            w.m_absent = false;
            w.m_word = w.m_gram = low;
            w.m_gramEnd = afterPrefix(low);
        }
    } else {
        w = FindIn(conn, GramTable(table, column), text);
    }
    w.m_textTable = TextTable(table, column);
    return w;
}

TContainsIndex::TWord TContainsIndex::FindIn(TDbConnection& conn, const QString& gramTable, const QString& text)
{
    TWord w;
    w.m_lite = isLite(conn.engine());
    w.m_gramTable = gramTable;
    if (text.isEmpty() || w.m_gramTable.isEmpty())
        return w;
    const TLowered low = lowered(conn, w.m_gramTable, text, true);
    const QList<uint> u = characters(low.word);
    if (u.isEmpty())
        return w;
    w.m_absent = false;
    w.m_word = low.word;
    if (u.size() <= 2) {
        // The word is a piece itself: each of its texts holds it.
        w.m_gram = low.word;
        return w;
    }
    // The rarest pair counted (a pair no text holds: none holds the word); its texts are tested.
    qsizetype best = 0;
    for (qsizetype i = 1; i < low.pairs.size() && i + 1 < u.size(); ++i)
        if (low.pairs[i] < low.pairs[best])
            best = i;
    if (low.pairs.value(best, 1) == 0) {
        w.m_absent = true;
        return w;
    }
    w.m_gram = piece(u, best, 2);
    return w;
}

int TContainsIndex::CountRows(TDbConnection& conn, const TWord& word, int cap)
{
    if (word.Absent())
        return 0;
    // The rows as the text table counts them, over no more than `cap` texts (each has a row).
    const TSqlCondition texts = word.TextsSelect();
    return conn.scalar(QStringLiteral("SELECT COALESCE(sum(d.N), 0) FROM (%1 LIMIT %2) x JOIN %3 d ON d.Low = x.Low")
                           .arg(texts.sql())
                           .arg(cap)
                           .arg(word.TextTable()),
                       texts.values())
        .toInt();
}

TSqlCondition TContainsIndex::Contains(TDbConnection& conn, const QString& table, const QString& column, const QString& alias,
                                       const QString& text, int keyRows, bool* byKey)
{
    return AnyOf(conn, table, alias, {TPart{column, text, {}, {}}}, keyRows, byKey);
}

TSqlCondition TContainsIndex::NameSearch(TDbConnection& conn, const QString& table, const QString& alias, const QString& text,
                                         TNameSearch what, int keyRows, bool* byKey)
{
    return AnyOf(conn, table, alias, NameParts(conn.dialect(), table, alias, text, what), keyRows, byKey);
}

QList<TContainsIndex::TPart> TContainsIndex::NameParts(const TDbDialect& d, const QString& table, const QString& alias, const QString& text,
                                                       TNameSearch what)
{
    QList<TPart> parts{TPart{QStringLiteral("Name"), text, {}, {}}};
    if (what == TNameSearch::NameOrCodes && !text.isEmpty()) {
        const QList<TSqlCondition> rows = CodeRows(d, table, text);
        for (qsizetype i = 0; i < rows.size(); ++i)
            parts << TPart{{}, {}, CodePrefix(d, alias + CodeColumns()[i], text), rows[i]};
    }
    return parts;
}

TSqlCondition TContainsIndex::AnyOf(TDbConnection& conn, const QString& table, const QString& alias, const QList<TPart>& parts,
                                    int keyRows, bool* byKey)
{
    if (byKey)
        *byKey = false;
    const TDbDialect& d = conn.dialect();
    const bool counted = keyRows != AnyRows;
    TSqlCondition exact;
    QList<TSqlCondition> rows;
    bool keyed = true;
    int found = 0;
    for (const TPart& p : parts) {
        TSqlCondition test = p.condition, select = p.rows;
        int n = 0;
        if (!p.column.isEmpty()) {
            test = TSqlCondition(d.like(alias + p.column), {LikePattern(p.text)});
            select = {};
            if (!p.text.isEmpty() && Indexed(table, p.column)) {
                const TWord w = Find(conn, table, p.column, p.text);
                // No row holds the text: the part adds none.
                if (w.Absent())
                    continue;
                // The test of each row, as the LIKE (PostgreSQL's planner takes it for as common
                // as any test, and walks the list's order for a common text rather than sort
                // every row a LIKE of it seems to leave few of).
                test = w.ContainedIn(alias + p.column);
                select = rowsOf(conn.engine(), table, p.column, w);
                if (counted && found <= keyRows)
                    n = CountRows(conn, w, keyRows + 1);
            }
        } else if (!select.isEmpty() && counted && found <= keyRows) {
            n = conn.scalar(QStringLiteral("SELECT count(*) FROM (%1 LIMIT %2) x").arg(select.sql()).arg(keyRows + 1), select.values()).toInt();
        }
        exact = exact.isEmpty() ? test : (exact || test);
        if (select.isEmpty())
            keyed = false;
        else
            rows << select;
        found += n;
    }
    if (exact.isEmpty())
        return TSqlCondition(QStringLiteral("1 = 0"));
    if (!keyed || (counted && found > keyRows))
        return exact;
    if (byKey)
        *byKey = true;
    return byKeys(conn.engine(), alias, rows) && exact;
}

TSqlCondition TContainsIndex::CodesLike(const TDbDialect& d, const QString& alias, const QString& text)
{
    TSqlCondition out;
    for (const QString& c : CodeColumns())
        out = out.isEmpty() ? CodePrefix(d, alias + c, text) : (out || CodePrefix(d, alias + c, text));
    return out;
}

QList<TSqlCondition> TContainsIndex::CodeRows(const TDbDialect& d, const QString& table, const QString& text)
{
    QList<TSqlCondition> out;
    for (const QString& c : CodeColumns()) {
        const TSqlCondition prefix = CodePrefix(d, c, text);
        out << TSqlCondition(QStringLiteral("SELECT Id FROM %1 WHERE %2").arg(table, prefix.sql()), prefix.values());
    }
    return out;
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
