/*
 * Defines the fixture tables and indexes as data and turns them into a TTestSchema for either
 * engine. Small builders make each TColumnDef from a name, a kind, and, where given, a text width
 * or a default. tables() and indexes() build their lists once as function statics. FixtureSchema's
 * first callable creates everything in one transaction from CreateStatements for the connection's
 * engine, adding a collation on PostgreSQL. The other two callables answer a column's kind and
 * name from a TColumnKinds built once over the same tables.
 */
#include "FixtureDb.h"

#include "uTableDef.h"

namespace {

// The width is 0 for every kind except text, and the default stays empty unless one is given.
TColumnDef A(const char* n) { return {QString::fromLatin1(n), TColumnKind::AutoInc, 0, {}}; }
TColumnDef T(const char* n, int w) { return {QString::fromLatin1(n), TColumnKind::Text, w, {}}; }
TColumnDef M(const char* n) { return {QString::fromLatin1(n), TColumnKind::Memo, 0, {}}; }
TColumnDef I(const char* n, const char* def = "") { return {QString::fromLatin1(n), TColumnKind::Integer, 0, QString::fromLatin1(def)}; }
TColumnDef D(const char* n, const char* def = "") { return {QString::fromLatin1(n), TColumnKind::Double, 0, QString::fromLatin1(def)}; }
TColumnDef Y(const char* n, const char* def = "") { return {QString::fromLatin1(n), TColumnKind::Money, 0, QString::fromLatin1(def)}; }
TColumnDef DT(const char* n) { return {QString::fromLatin1(n), TColumnKind::Date, 0, {}}; }
// Boolean columns made here always default to FALSE.
TColumnDef B(const char* n) { return {QString::fromLatin1(n), TColumnKind::Bool, 0, QStringLiteral("FALSE")}; }
TColumnDef BL(const char* n) { return {QString::fromLatin1(n), TColumnKind::Blob, 0, {}}; }

const QList<TTableDef>& tables()
{
    // Built on the first call and shared by later calls.
    static const QList<TTableDef> t{
        {QStringLiteral("Borrowinfo"),
         {A("Id"), T("Code", 30), T("Rcode", 20), T("State", 4), DT("BorrowDate"), DT("ReturnDate"), DT("RenewDate"),
          I("RenewTimes", "0"), D("ExceedDay", "0"), Y("ExceedFund", "0"), B("IsPay"), T("Operator", 20)}},
        {QStringLiteral("Readerinfo"),
         {A("Id"), T("Code", 20), T("Name", 20), T("Sax", 4), T("SortCode", 20), DT("RegDate"), T("Department", 20),
          T("Addr", 100), T("TelDay", 30), T("HandTel", 30), T("Remarks", 200), B("Isstop"), D("DepoSum"),
          I("Times", "0"), I("BookQty", "0"), I("Overdue", "0"), DT("BorrowDate"), T("Photo", 150), BL("PhotoBmp"),
          T("Py", 50), T("Wb", 50), T("Wbh", 50)}},
        {QStringLiteral("Bookinfo"),
         {A("Id"), T("Code", 30), T("Name", 100), T("SortCode", 20), T("Publisher", 100), T("Writer", 30),
          D("BookPrice"), T("BookIsbn", 20), DT("RegDate"), T("IsLimit", 10), T("IsOut", 10), T("Borrowman", 50),
          DT("BorrowDate"), I("Times", "0"), M("Remarks"), T("Py", 50), T("Wb", 50), T("Wbh", 50)}},
        // BookPrice is money here and a double in Bookinfo: the origin table decides a column's kind.
        {QStringLiteral("BookShort"),
         {A("Id"), T("Code", 30), T("Name", 100), T("Sortcode", 20), T("Publisher", 100), T("Writer", 30),
          T("BookIsbn", 20), Y("BookPrice"), D("BookSum"), DT("RegDate"), I("RegQty"), I("BeBuy", "0"), M("Remarks")}},
    };
    return t;
}

const QList<TSchemaIndexDef>& indexes()
{
    // Unique codes on Readerinfo and Bookinfo, and a plain, non-unique two-column index on
    // Borrowinfo's Code and State.
    static const QList<TSchemaIndexDef> ix{
        {QStringLiteral("ux_readerinfo_code"), QStringLiteral("Readerinfo"), {QStringLiteral("Code")}, true, {}, {}},
        {QStringLiteral("ux_bookinfo_code"), QStringLiteral("Bookinfo"), {QStringLiteral("Code")}, true, {}, {}},
        {QStringLiteral("ix_borrowinfo_code_state"), QStringLiteral("Borrowinfo"),
         {QStringLiteral("Code"), QStringLiteral("State")}, false, {}, {}},
    };
    return ix;
}

} // namespace

TTestSchema FixtureSchema()
{
    // Because this is a static local, the lambdas below use it without capturing anything.
    static const TColumnKinds kinds(tables());
    return {[](TDbConnection& conn) {
                TTransaction tx(conn);
                // The empty third argument adds nothing beyond the tables and indexes; the
                // connection's engine selects the SQL produced.
                for (const QString& sql : CreateStatements(tables(), indexes(), {}, conn.engine()))
                    conn.execDirect(sql);
                // The reading order's collation, as the library's schema makes it.
                if (conn.engine() == TDbEngine::PostgreSQL)
                    conn.execDirect(QStringLiteral("CREATE COLLATION IF NOT EXISTS %1 (provider = icu, locale = 'zh')")
                                        .arg(TDbDialect::ReadingCollation));
                tx.commit();
            },
            [](const QString& table, const QString& column) { return kinds.kind(table, column); },
            [](const QString& table, const QString& column) { return kinds.name(table, column); }};
}
