#include "uSchema.h"

#include "uPubRoutines.h"

#include "uClassCounts.h"
#include "uContainsIndex.h"
#include "uDbMaintenance.h"
#include "uItemKind.h"
#include "uOrderKeys.h"
#include "uSeedData.h"
#include "uVXADODB.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

TColumnDef A(const char* n) { return {QString::fromLatin1(n), TColumnKind::AutoInc, 0, {}}; }
TColumnDef T(const char* n, int w) { return {QString::fromLatin1(n), TColumnKind::Text, w, {}}; }
TColumnDef M(const char* n) { return {QString::fromLatin1(n), TColumnKind::Memo, 0, {}}; }
TColumnDef I(const char* n, const char* def = "") { return {QString::fromLatin1(n), TColumnKind::Integer, 0, QString::fromLatin1(def)}; }
TColumnDef S(const char* n) { return {QString::fromLatin1(n), TColumnKind::SmallInt, 0, {}}; }
TColumnDef D(const char* n, const char* def = "") { return {QString::fromLatin1(n), TColumnKind::Double, 0, QString::fromLatin1(def)}; }
TColumnDef Y(const char* n, const char* def = "") { return {QString::fromLatin1(n), TColumnKind::Money, 0, QString::fromLatin1(def)}; }
TColumnDef DT(const char* n) { return {QString::fromLatin1(n), TColumnKind::Date, 0, {}}; }
TColumnDef B(const char* n) { return {QString::fromLatin1(n), TColumnKind::Bool, 0, QStringLiteral("FALSE")}; }
TColumnDef BL(const char* n) { return {QString::fromLatin1(n), TColumnKind::Blob, 0, {}}; }

QList<TColumnDef> searchCodes(const char* py = "Py", const char* wb = "Wb", const char* wbh = "Wbh")
{
    return {T(py, TSchema::SearchCodeWidth), T(wb, TSchema::SearchCodeWidth), T(wbh, TSchema::SearchCodeWidth)};
}

QList<TTableDef> buildTables()
{
    QList<TTableDef> t;

    // Items and their catalogue.
    t.append({QStringLiteral("Bookinfo"),
              QList<TColumnDef>{A("Id"), T("Code", 30), T("Name", 100), T("YName", 100), T("CodeSet", 20),
                                T("SortCode", 20), T("SortNum", 30), T("Scode", 20), T("Publisher", 100),
                                T("Writer", 30), T("Translator", 50), D("BookPrice"), D("AvePrice"),
                                T("BookPage", 20), T("BookIsbn", 20), T("Attach", 20), T("language", 20),
                                T("Print", 20), T("Size", 20), T("Grade", 20), T("Supplier", 100),
                                T("BookPosi", 30), DT("RegDate"), T("PubDate", 20), T("PubNum", 50),
                                T("IsLimit", 10), T("IsOut", 10), T("Borrowman", 50), DT("BorrowDate"),
                                I("Times", "0"), M("Remarks"), M("Remarks1")} + searchCodes()});
    t.append({QStringLiteral("BookinfoPre"),
              QList<TColumnDef>{A("Id"), T("Name", 100), T("YName", 100), T("CodeSet", 20), T("SortCode", 20),
                                T("SortNum", 30), T("Scode", 20), T("Publisher", 100), T("Writer", 30),
                                T("Translator", 50), D("BookPrice"), D("AvePrice"), T("BookPage", 20),
                                T("BookIsbn", 20), T("Attach", 20), T("language", 20), T("Print", 20),
                                T("Size", 20), T("Grade", 20), T("Supplier", 100), T("BookPosi", 30),
                                DT("RegDate"), T("PubDate", 20), T("PubNum", 50), T("IsLimit", 10),
                                M("Remarks"), M("Remarks1")} + searchCodes()});
    t.append({QStringLiteral("Magzinfo"),
              QList<TColumnDef>{A("Id"), T("Code", 30), T("Name", 100), T("CodeSet", 20), T("SortCode", 20),
                                T("SortNum", 30), T("Scode", 20), T("Publisher", 100), T("Writer", 30),
                                DT("PubDate"), T("Pubfreq", 20), T("PubNo", 50), T("PostNo", 20),
                                T("Orderyear", 4), T("PeriodNo", 10), T("ZPeriodNo", 10), T("PeriodSt", 30),
                                B("IsNew"), D("BookPrice"), D("AvePrice"), T("BookPage", 20), T("BookIsbn", 20),
                                T("Attach", 20), T("language", 20), T("Print", 20), T("Size", 20),
                                T("Grade", 20), T("Supplier", 100), T("BookPosi", 30), DT("RegDate"),
                                T("IsLimit", 10), T("IsOut", 10), T("Borrowman", 50), DT("BorrowDate"),
                                I("Times", "0"), M("Remarks")} + searchCodes()});

    // Circulation.
    const QList<TColumnDef> loan{A("Id"), T("Code", 30), T("Rcode", 20), T("State", 4), DT("BorrowDate"),
                                 DT("ReturnDate"), DT("RenewDate"), I("RenewTimes", "0"), D("ExceedDay", "0"),
                                 Y("ExceedFund", "0"), B("IsPay"), T("Operator", 20)};
    t.append({QStringLiteral("Borrowinfo"), loan});
    t.append({QStringLiteral("Borrowinfo1"), loan});
    t.append({QStringLiteral("Readerinfo"),
              QList<TColumnDef>{A("Id"), T("Code", 20), T("Name", 20), T("Sax", 4), T("SortCode", 20),
                                DT("RegDate"), T("CardId", 20), T("BornDate", 20), T("Department", 20),
                                T("Addr", 100), T("TelDay", 30), T("TelNight", 30), T("HandTel", 30),
                                T("E_mail", 100), T("Remarks", 200), B("Isstop"), D("DepoSum"),
                                I("Times", "0"), I("BookQty", "0"), I("Overdue", "0"), I("Times1", "0"),
                                I("BookQty1", "0"), I("Overdue1", "0"), DT("BorrowDate"), T("Photo", 150),
                                BL("PhotoBmp")} + searchCodes()});
    t.append({QStringLiteral("ReaderType"),
              QList<TColumnDef>{A("Id"), T("Code", 20), S("CeQty"), I("LimitDay"), S("RenewTime"), B("IsLimit"),
                                I("CeQty1"), I("LimitDay1"), B("IsLimit1")}});

    // Catalogue support.
    t.append({QStringLiteral("Type"),
              QList<TColumnDef>{A("Id"), T("sKey", 40), T("SortCode", 20), T("SortName", 100), T("ParentKey", 40)}});
    t.append({QStringLiteral("BookPub"),
              QList<TColumnDef>{A("Id"), T("Code", 50), T("Isbn", 50)} + searchCodes("PY", "WB", "WBH")});
    t.append({QStringLiteral("Booksupplier"), QList<TColumnDef>{A("Id"), T("Code", 100)}});
    for (const char* lookup : {"Bookattch", "Bookposi", "Bookgrade", "BookLang", "BookPrint", "BookSize",
                               "Readerdept", "ReaderAddr", "BookRemark", "ReaderRemark"})
        t.append({QString::fromLatin1(lookup), QList<TColumnDef>{A("Id"), T("Code", 50)}});

    // Acquisition and write-offs.
    t.append({QStringLiteral("BookShort"),
              QList<TColumnDef>{A("Id"), T("Code", 30), T("Name", 100), T("YName", 100), T("Sortcode", 20),
                                T("Publisher", 100), T("Writer", 30), T("Translator", 50), T("language", 20),
                                T("BookIsbn", 20), Y("BookPrice"), D("BookSum"), DT("RegDate"), I("RegQty"),
                                I("BeBuy", "0"), M("Remarks"), T("LinkMan", 20), T("Tel", 50), T("Addr", 200),
                                T("Bank", 30), T("BankNo", 30)}});
    t.append({QStringLiteral("MagzOrder"),
              QList<TColumnDef>{A("Id"), T("Code", 30), T("Name", 100), T("Sortcode", 20), T("Publisher", 100),
                                T("Writer", 30), T("language", 20), T("BookIsbn", 20), Y("BookPrice"),
                                D("BookSum"), DT("RegDate"), I("RegQty"), I("BeBuy", "0"), M("Remarks"),
                                T("LinkMan", 20), T("Tel", 50), T("Addr", 200), T("Bank", 30), T("BankNo", 30),
                                T("Pubfreq", 20), T("PubNo", 50), T("PostNo", 20), T("OrderPeriod", 30),
                                T("StartYear", 4)}});
    const QList<TColumnDef> reject{A("Id"), T("Code", 30), T("RCode", 20), DT("RejectDate"), Y("Finesum"),
                                   T("Remarks", 200)};
    t.append({QStringLiteral("BookReject"), reject});
    t.append({QStringLiteral("MagzReject"), reject});

    // Administration.
    t.append({QStringLiteral("SystemUser"),
              QList<TColumnDef>{A("Id"), T("UseCode", 20), T("UseName", 20), T("Duty", 10), T("Passwords", 200)}});
    t.append({QStringLiteral("UserModule"), QList<TColumnDef>{A("Id"), T("Usecode", 20), I("ModuleId"), B("Ifcheck")}});
    t.append({QStringLiteral("AcctInfo"),
              QList<TColumnDef>{A("Id"), T("CorpName", 100), T("Tel", 20), T("Fax", 20), T("Addr", 200),
                                T("Remarks", 200), B("IfFine"), B("IfExcced"), B("Ifrepeat"), Y("PerFine", "0"),
                                D("PerFine1", "0"), I("InDay", "30"), M("Rcardmemo")}});
    t.append({QStringLiteral("TableStructure"),
              QList<TColumnDef>{A("Id"), T("TableCode", 20), T("ColumnsCode", 30), T("ColumnsName", 20),
                                S("TableOrder"), S("ColumnsLength"), B("IsKey"), B("IsVisible")}});
    t.append({QStringLiteral("ModuleTable"), QList<TColumnDef>{A("Id"), T("ModuleCode", 50), T("TableCode", 20)}});

    // Not a library table: the version of this schema.
    t.append({QStringLiteral("SchemaInfo"), QList<TColumnDef>{I("Version")}});
    return t;
}

QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

TSchemaIndexDef U(const char* table, std::initializer_list<const char*> columns)
{
    const QStringList cols = names(columns);
    return {QStringLiteral("ux_%1_%2").arg(QString::fromLatin1(table), cols.join(u'_')).toLower(),
            QString::fromLatin1(table), cols, true, {}, {}};
}

TSchemaIndexDef X(const char* table, std::initializer_list<const char*> columns)
{
    const QStringList cols = names(columns);
    return {QStringLiteral("ix_%1_%2").arg(QString::fromLatin1(table), cols.join(u'_')).toLower(),
            QString::fromLatin1(table), cols, false, {}, {}};
}

QList<TSchemaIndexDef> buildIndexes()
{
    QList<TSchemaIndexDef> ix;
    // Business keys, unique in any letter case.
    ix << U("Bookinfo", {"Code"}) << U("Magzinfo", {"Code"}) << U("Readerinfo", {"Code"})
       << U("ReaderType", {"Code"}) << U("BookPub", {"Code"}) << U("SystemUser", {"UseCode"})
       << U("UserModule", {"Usecode", "ModuleId"}) << U("Type", {"sKey"});
    // An item is lent at most once at a time, whichever workstation lends it.
    // Data definitions take no bound values: the state word is written into the predicate.
    const QString openLoan = QStringLiteral("State = '%1'").arg(LoanState::Open);
    TSchemaIndexDef open1 = U("Borrowinfo", {"Code"});
    open1.name = QStringLiteral("ux_borrowinfo_open");
    open1.where = openLoan;
    TSchemaIndexDef open2 = U("Borrowinfo1", {"Code"});
    open2.name = QStringLiteral("ux_borrowinfo1_open");
    open2.where = openLoan;
    ix << open1 << open2;
    // Searches of the desks, lists and queries.
    // The overdue lists read the open loans in due-date order and the reservation lists the
    // reservations in date order, a page at a time: each walks a partial index of just those
    // rows, in the list's order with the key after it.
    const QString reserved = QStringLiteral("State = '%1'").arg(LoanState::Reserved);
    for (const char* loans : {"Borrowinfo", "Borrowinfo1"}) {
        ix << X(loans, {"Code", "State"}) << X(loans, {"Rcode", "State"}) << X(loans, {"BorrowDate"})
           << X(loans, {"ReturnDate"}) << X(loans, {"State", "ReturnDate"});
        TSchemaIndexDef due = X(loans, {"ReturnDate", "Id"});
        due.name = QStringLiteral("ix_%1_open_due").arg(QString::fromLatin1(loans).toLower());
        due.where = openLoan;
        TSchemaIndexDef reservations = X(loans, {"BorrowDate", "Id"});
        reservations.name = QStringLiteral("ix_%1_reserved").arg(QString::fromLatin1(loans).toLower());
        reservations.where = reserved;
        ix << due << reservations;
    }
    // The pickers list items by code, title, class or ISBN, and readers by code or name, each
    // with the code after it.
    for (const char* items : {"Bookinfo", "Magzinfo"})
        ix << X(items, {"BookIsbn", "Code"}) << X(items, {"SortCode", "Code"}) << X(items, {"Name", "Code"}) << X(items, {"RegDate"});
    // The items of an ISBN (ISSN) however it was written: by its key (see IsbnKeyColumn, which
    // each engine writes its own way), with the code after it for the desks, which read the
    // copies in code order. A key that changes needs a step that makes these indexes again (see
    // rebuildIsbnKeys).
    for (const char* items : {"Bookinfo", "Magzinfo", "BookinfoPre"}) {
        for (const TDbEngine engine : {TDbEngine::SQLite, TDbEngine::PostgreSQL}) {
            TSchemaIndexDef k = X(items, {"BookIsbn"});
            k.name = QStringLiteral("ix_%1_isbn_key").arg(QString::fromLatin1(items).toLower());
            k.columns = QStringList{IsbnKeyColumn(TDbDialect(engine), QStringLiteral("BookIsbn"))};
            if (qstrcmp(items, "BookinfoPre") != 0)
                k.columns << QStringLiteral("Code");
            k.engine = engine;
            ix << k;
        }
    }
    // Codes by their beginning, in any letter case. SQLite's LIKE finds a prefix along the
    // code's own index; PostgreSQL's only along one of the lower-case text compared character
    // by character (see PrefixCondition), which the open loans have too, for the on-loan picker.
    const auto prefixIndex = [&](const char* table, const QString& where) {
        TSchemaIndexDef p = X(table, {"Code"});
        p.name = QStringLiteral("ix_%1_code_prefix").arg(QString::fromLatin1(table).toLower());
        p.columns = QStringList{QStringLiteral("lower(Code::text) text_pattern_ops")};
        p.where = where;
        p.engine = TDbEngine::PostgreSQL;
        ix << p;
    };
    for (const char* table : {"Bookinfo", "Magzinfo", "Readerinfo"})
        prefixIndex(table, QString());
    for (const char* loans : {"Borrowinfo", "Borrowinfo1"})
        prefixIndex(loans, openLoan);
    // The statistics by class read the class number of each lent item from this index alone.
    for (const char* items : {"Bookinfo", "Magzinfo"})
        ix << X(items, {"Code", "SortCode"});
    ix << X("BookinfoPre", {"BookIsbn"}) << X("Readerinfo", {"SortCode"}) << X("Readerinfo", {"Name", "Code"})
       << X("Type", {"SortCode"}) << X("Type", {"ParentKey"}) << X("BookReject", {"Code"})
       << X("MagzReject", {"Code"}) << X("TableStructure", {"TableCode"}) << X("ModuleTable", {"ModuleCode"});
    // The day lists of write-offs.
    ix << X("BookReject", {"RejectDate"}) << X("MagzReject", {"RejectDate"});
    // The catalogue lists' searches: a call number typed whole, the copies of a writer's name
    // found in the contains index.
    ix << X("Bookinfo", {"Scode"}) << X("Magzinfo", {"Scode"}) << X("Bookinfo", {"Writer"}) << X("Magzinfo", {"Writer"});
    // The loans of a period counted by item (rankings, statistics by class) without reading the
    // loan rows.
    ix << X("Borrowinfo", {"BorrowDate", "State", "Code"}) << X("Borrowinfo1", {"BorrowDate", "State", "Code"});
    return ix;
}

// SQLite drops a LEFT JOIN that cannot change a list's rows from the count of its rows only
// when it looks the item up by the unique index of its code; with planner statistics it takes the
// index of code and class (kept for the statistics by class) instead, and counting every loan
// then looks up every item. The lists' views name the unique index on SQLite.
TViewDef itemJoinView(const QString& name, const QString& select, const char* items)
{
    const QString hint = QStringLiteral(" INDEXED BY ux_%1_code").arg(QString::fromLatin1(items).toLower());
    return {name, QString(select).replace(QStringLiteral("{hint}"), QString()), QString(select).replace(QStringLiteral("{hint}"), hint)};
}

// Every loan row with the item's and the reader's columns; missing rows give nulls.
TViewDef loanView(const char* name, const char* loans, const char* items, const char* itemColumns)
{
    return itemJoinView(QString::fromLatin1(name),
                        QStringLiteral("SELECT b.Id, b.Code, b.Rcode, b.State, b.BorrowDate, b.ReturnDate, b.RenewDate, b.RenewTimes, "
                                       "b.ExceedDay, b.ExceedFund, b.IsPay, b.Operator, %3, "
                                       "r.Name AS RName, r.TelDay, r.HandTel, r.Department "
                                       "FROM %1 b LEFT JOIN %2 k{hint} ON k.Code = b.Code LEFT JOIN Readerinfo r ON r.Code = b.Rcode")
                            .arg(QString::fromLatin1(loans), QString::fromLatin1(items), QString::fromLatin1(itemColumns)),
                        items);
}

QList<TViewDef> buildViews()
{
    // The class of an item: one key per class number, so a number listed twice in Type
    // never doubles an item.
    const QString classOf = QStringLiteral(
        "LEFT JOIN (SELECT SortCode, MIN(sKey) AS sKey FROM Type GROUP BY SortCode) t ON t.SortCode = k.SortCode");
    QList<TViewDef> v;
    v.append(loanView("QryBorrow", "Borrowinfo", "Bookinfo", "k.Name AS BName, k.CodeSet, k.BookIsbn"));
    v.append(loanView("QryBorrow1", "Borrowinfo1", "Magzinfo",
                      "k.Name AS BName, k.BookIsbn, k.Orderyear, k.PeriodNo, k.ZPeriodNo, k.Writer, k.PeriodSt, k.Publisher"));
    v.append(itemJoinView(QStringLiteral("QryReject"),
                          QStringLiteral("SELECT j.Id, j.Code, j.RCode, j.RejectDate, j.Finesum, j.Remarks, k.Name AS BName, "
                                         "k.YName, k.CodeSet, k.SortCode AS Sortcode, k.Publisher, k.Writer, k.BookIsbn, "
                                         "k.Translator, r.Name AS RName, r.SortCode AS RSortcode "
                                         "FROM BookReject j LEFT JOIN Bookinfo k{hint} ON k.Code = j.Code "
                                         "LEFT JOIN Readerinfo r ON r.Code = j.RCode"),
                          "Bookinfo"));
    v.append(itemJoinView(QStringLiteral("QryReject1"),
                          QStringLiteral("SELECT j.Id, j.Code, j.RCode, j.RejectDate, j.Finesum, j.Remarks, k.Name AS BName, "
                                         "k.Orderyear, k.PeriodNo, k.ZPeriodNo, k.SortCode AS Sortcode, k.Publisher, k.Writer, "
                                         "k.BookIsbn, r.Name AS RName, r.SortCode AS RSortcode "
                                         "FROM MagzReject j LEFT JOIN Magzinfo k{hint} ON k.Code = j.Code "
                                         "LEFT JOIN Readerinfo r ON r.Code = j.RCode"),
                          "Magzinfo"));
    v.append({QStringLiteral("QryBookInfo"), QStringLiteral("SELECT k.*, t.sKey FROM Bookinfo k ") + classOf, {}});
    v.append({QStringLiteral("QryMagzInfo"), QStringLiteral("SELECT k.*, t.sKey FROM Magzinfo k ") + classOf, {}});
    // One row per loan (reservations are no loans) with the class of its item.
    const QString sortView = QStringLiteral(
        "SELECT t.sKey, b.BorrowDate, 1 AS BookQty, "
        "CASE WHEN b.State = '%3' THEN 1 ELSE 0 END AS beQty, "
        "CASE WHEN b.State = '%4' THEN 1 ELSE 0 END AS NotQty "
        "FROM %1 b LEFT JOIN %2 k ON k.Code = b.Code ");
    const QString loansOnly = QStringLiteral(" WHERE b.State IN ('%1', '%2')").arg(LoanState::Open, LoanState::Returned);
    v.append({QStringLiteral("QryBorrowSort"),
              sortView.arg(QStringLiteral("Borrowinfo"), QStringLiteral("Bookinfo"), LoanState::Returned, LoanState::Open) +
                  classOf + loansOnly, {}});
    v.append({QStringLiteral("QryBorrowqSort"),
              sortView.arg(QStringLiteral("Borrowinfo1"), QStringLiteral("Magzinfo"), LoanState::Returned, LoanState::Open) +
                  classOf + loansOnly, {}});
    return v;
}

// Amounts of money that the schema keeps as floating-point numbers (prices, deposits, the
// per-day fine of periodicals, sums of prices): the program reads them as money, shown with two
// decimals like the NUMERIC amounts.
bool isAmountColumn(const QString& name)
{
    static const QStringList amounts{QStringLiteral("bookprice"), QStringLiteral("aveprice"), QStringLiteral("deposum"),
                                     QStringLiteral("perfine1"), QStringLiteral("booksum")};
    return amounts.contains(name.toLower());
}

// Version 2: the indexes the pickers, the desks' scans and the paged lists search by. The
// single-column indexes of class, title and name give way to the ones with the code after it.
void addSearchIndexes(TDbConnection& conn)
{
    for (const char* old : {"ix_bookinfo_sortcode", "ix_magzinfo_sortcode", "ix_readerinfo_name", "ix_bookinfo_bookisbn",
                            "ix_magzinfo_bookisbn"})
        conn.execDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(old)));
    TSchema::CreateIndexes(conn, names({"ix_borrowinfo_open_due", "ix_borrowinfo_reserved", "ix_borrowinfo1_open_due",
                                        "ix_borrowinfo1_reserved", "ix_bookinfo_bookisbn_code", "ix_bookinfo_sortcode_code",
                                        "ix_bookinfo_name_code", "ix_magzinfo_bookisbn_code", "ix_magzinfo_sortcode_code",
                                        "ix_magzinfo_name_code", "ix_readerinfo_name_code", "ix_bookinfo_code_prefix",
                                        "ix_magzinfo_code_prefix", "ix_readerinfo_code_prefix", "ix_borrowinfo_code_prefix",
                                        "ix_borrowinfo1_code_prefix"}));
}

// Version 4: the write-offs of a day, for the day lists; the loans of a period by state and item,
// and the class number by item, for rankings and statistics; and the layouts of the circulation query windows, which a database made before them lacks: the
// seed's window and layout rows the database has none of (a layout the operator saved stays).
void addQueryWindows(TDbConnection& conn)
{
    TSchema::CreateIndexes(conn, names({"ix_bookreject_rejectdate", "ix_magzreject_rejectdate", "ix_borrowinfo_borrowdate_state_code",
                                        "ix_borrowinfo1_borrowdate_state_code", "ix_bookinfo_code_sortcode",
                                        "ix_magzinfo_code_sortcode"}));
    for (const TSeedData::TModuleRow& m : TSeedData::ModuleRows())
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM ModuleTable WHERE ModuleCode = ?"), {m.moduleCode}).isValid())
            conn.exec(QStringLiteral("INSERT INTO ModuleTable (ModuleCode, TableCode) VALUES (?, ?)"), {m.moduleCode, m.tableCode});
    QStringList present;
    for (auto q = conn.exec(QStringLiteral("SELECT DISTINCT TableCode FROM TableStructure")); q.next();)
        present << q.value(0).toString().toLower();
    for (const TSeedData::TLayoutRow& r : TSeedData::LayoutRows())
        if (!present.contains(r.tableCode.toLower()))
            conn.exec(QStringLiteral("INSERT INTO TableStructure (TableCode, ColumnsCode, ColumnsName, TableOrder, ColumnsLength, IsKey, "
                                     "IsVisible) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {r.tableCode, r.columnsCode, r.columnsName, r.tableOrder, r.columnsLength, r.isKey, r.isVisible});
}

// Version 5: the items by the key of their ISBN; the lists' views of loans and write-offs name
// the unique index of the item code on SQLite (see itemJoinView), so their rows are counted
// without looking up every item.
void addIsbnKeysAndListViews(TDbConnection& conn)
{
    TSchema::CreateIndexes(conn, names({"ix_bookinfo_isbn_key", "ix_magzinfo_isbn_key", "ix_bookinfopre_isbn_key"}));
    for (const TViewDef& v : TSchema::Views()) {
        static const QStringList lists{QStringLiteral("QryBorrow"), QStringLiteral("QryBorrow1"), QStringLiteral("QryReject"),
                                       QStringLiteral("QryReject1")};
        if (!lists.contains(v.name))
            continue;
        conn.execDirect(QStringLiteral("DROP VIEW IF EXISTS %1").arg(v.name));
        conn.execDirect(CreateViewSql(v, conn.engine()));
    }
}

// Version 6: the key of an ISBN (ISSN) leaves out its label and blanks as well as its hyphens;
// the items' indexes of the key are made again for it. Version 8 does the same for the key that
// also reads full-width digits, hyphens and colons, en and em dashes and the printed labels
// naming the length ("ISBN-13:"). (A library of an earlier version gets them more than once:
// each of these steps makes them of the key there is now.)
void rebuildIsbnKeys(TDbConnection& conn)
{
    const QStringList keys = names({"ix_bookinfo_isbn_key", "ix_magzinfo_isbn_key", "ix_bookinfopre_isbn_key"});
    for (const QString& name : keys)
        conn.execDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
    TSchema::CreateIndexes(conn, keys);
}

// Version 7: the contains index keeps the distinct texts of each column with their pieces, in
// text order, and indexes the writers and the codes of items and readers as well; the writers
// and call numbers have indexes of their own, for the catalogue lists' searches. The index of
// versions 3 to 6 (a table of (Gram, Id) per table, kept by its own triggers) goes.
void addTextIndex(TDbConnection& conn)
{
    const bool lite = conn.engine() == TDbEngine::SQLite;
    for (const char* table : {"Bookinfo", "Magzinfo", "Readerinfo"}) {
        const QString t = QString::fromLatin1(table);
        if (lite) {
            for (const char* s : {"_ins", "_del", "_upd"})
                conn.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_gram%2").arg(t.toLower(), QString::fromLatin1(s)));
        } else {
            for (const char* s : {"", "_upd"})
                conn.execDirect(QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_gram%2 ON %3").arg(t.toLower(), QString::fromLatin1(s), t));
            conn.execDirect(QStringLiteral("DROP FUNCTION IF EXISTS %1_gram()").arg(t.toLower()));
        }
        conn.execDirect(QStringLiteral("DROP TABLE IF EXISTS %1Gram").arg(t));
    }
    TSchema::CreateIndexes(conn, names({"ix_bookinfo_scode", "ix_magzinfo_scode", "ix_bookinfo_writer", "ix_magzinfo_writer"}));
    RebuildContainsIndex(conn);
}

// The planner statistics of SQLite, when the database has them (ANALYZE ran on it).
bool hasSqliteStatistics(TDbConnection& conn)
{
    return conn.engine() == TDbEngine::SQLite &&
           conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'")).toInt() > 0;
}


// Version 11: the counts by class and the reservations' index wait for each other's writers.
void addWaitingCounts(TDbConnection& conn)
{
    TClassCounts::UpgradeWaitingTriggers(conn);
    TContainsIndex::RefreshFunctions(conn);
}

// Version 12: the volume number (CodeSet) of the loan query, the day list of new copies and the
// copies' ranking was titled 索书号, the call number's title, over a column that shows no call
// number. Its layout rows still so titled take the seed's title; a title the operator gave the
// column stays.
void retitleVolumeColumns(TDbConnection& conn)
{
    for (const TSeedData::TLayoutRow& r : TSeedData::LayoutRows())
        if (r.columnsCode.compare(QStringLiteral("CodeSet"), Qt::CaseInsensitive) == 0)
            conn.exec(
                QStringLiteral("UPDATE TableStructure SET ColumnsName = ? WHERE TableCode = ? AND ColumnsCode = ? AND "
                               "ColumnsName = ?"),
                {r.columnsName, r.tableCode, r.columnsCode, QStringLiteral("索书号")});
}

// Version 13: the counts by class guard each item code on its own, follow TRUNCATE and refuse a
// writer above READ COMMITTED; the reservations' index guards the codes as they do.
void addCodeGuards(TDbConnection& conn)
{
    TClassCounts::ReplaceTriggers(conn);
    TContainsIndex::RefreshFunctions(conn);
    if (conn.engine() == TDbEngine::PostgreSQL)
        conn.execDirect(QStringLiteral("DROP TABLE IF EXISTS ItemCodeGuard"));
}

// Version 14: the counts by class take a bounded number of the server's locks however many
// codes a transaction gives or names (the guard of every code of a kind past a few), pass over
// counts written into their tables from outside, and their functions and the reservations'
// index's run under the schema path they were made with.
void boundCodeGuards(TDbConnection& conn)
{
    TClassCounts::ReplaceTriggers(conn);
    TContainsIndex::RefreshFunctions(conn);
}

} // namespace

const QList<TSchemaStep>& TSchema::UpgradeSteps()
{
    // Append a step for each new version; never change one that was released.
    static const QList<TSchemaStep> steps{
        {2, &addSearchIndexes},
        // Version 3: the contains index of titles and names, its triggers and the search codes'
        // prefix indexes, filled from the rows there are.
        {3, &RebuildContainsIndex},
        {4, &addQueryWindows},
        {5, &addIsbnKeysAndListViews},
        {6, &rebuildIsbnKeys},
        {7, &addTextIndex},
        {8, &rebuildIsbnKeys},
        // Version 9: the titles, writers, publishers and readers' names in pinyin order for every
        // character, served by indexes (the keys of SQLite, the collation of PostgreSQL).
        {9, &TOrderKeys::Install},
        // Version 10: the counts by class the statistics read, and their triggers, counted from
        // the rows there are.
        {10, &RebuildClassCounts},
        // Version 11: a class's copies of every state in one row; on PostgreSQL the counts'
        // triggers and the reservations' index wait for each other's writers (a loan's for its
        // item, an item's for the loans being written of it) and the counts fold once a
        // transaction. Counted again, since those of version 10 may have drifted.
        {11, &addWaitingCounts},
        {12, &retitleVolumeColumns},
        {13, &addCodeGuards},
        {14, &boundCodeGuards},
    };
    return steps;
}

void TSchema::CreateTables(TDbConnection& conn, const QStringList& tableNames)
{
    for (const QString& name : tableNames) {
        const TTableDef* t = Table(name);
        if (!t)
            throw EDbError(QStringLiteral("no table %1 in the schema").arg(name));
        conn.execDirect(CreateTableSql(*t, conn.engine(), true));
    }
}

void TSchema::CreateIndexes(TDbConnection& conn, const QStringList& indexNames)
{
    // A database the planner has statistics of gets them for the new indexes too, else SQLite
    // would guess at them next to measured ones. PostgreSQL keeps statistics of the values of
    // an index on an expression, gathered with its table's.
    const bool analyze = hasSqliteStatistics(conn);
    QStringList expressionTables;
    for (const QString& name : indexNames) {
        // An index may be defined once for each engine, under one name.
        const auto& all = Indexes();
        const auto named = [&](const TSchemaIndexDef& ix) { return ix.name == name; };
        if (std::none_of(all.begin(), all.end(), named))
            throw EDbError(QStringLiteral("no index %1 in the schema").arg(name));
        const auto it = std::find_if(all.begin(), all.end(), [&](const TSchemaIndexDef& ix) { return named(ix) && ix.existsOn(conn.engine()); });
        if (it == all.end())
            continue;
        conn.execDirect(CreateIndexSql(*it, true));
        if (analyze)
            conn.execDirect(QStringLiteral("ANALYZE ") + it->name);
        if (conn.engine() == TDbEngine::PostgreSQL && it->columns.join(QString()).contains(u'(') &&
            !expressionTables.contains(it->table))
            expressionTables << it->table;
    }
    for (const QString& table : std::as_const(expressionTables))
        conn.execDirect(QStringLiteral("ANALYZE ") + table);
}

int TSchema::StepsAbove(int installed)
{
    const QList<TSchemaStep>& steps = UpgradeSteps();
    return int(std::count_if(steps.begin(), steps.end(),
                             [installed](const TSchemaStep& s) { return s.version > installed && s.version <= Version; }));
}

void TSchema::Upgrade(TDbConnection& conn, const TUpgradeProgress& progress)
{
    const int installed = InstalledVersion(conn);
    if (installed < 0)
        throw EDbError(QStringLiteral("not a library database"));
    if (installed > Version)
        throw EDbError(QStringLiteral("the database has schema version %1, newer than this program's %2").arg(installed).arg(Version));
    if (installed == Version)
        return;
    TTransaction tx(conn);
    const int steps = StepsAbove(installed);
    int done = 0;
    // A failure names its step; the transaction takes back every step before it.
    for (const TSchemaStep& step : UpgradeSteps()) {
        if (step.version <= installed || step.version > Version)
            continue;
        if (progress)
            progress(done++, steps);
        try {
            step.apply(conn);
        } catch (const EDbError& e) {
            throw DbFailure(QStringLiteral("升级到第%1版时出错，数据库保持原样。").arg(step.version), e);
        }
    }
    try {
        conn.exec(QStringLiteral("UPDATE SchemaInfo SET Version = ?"), {Version});
        tx.commit();
    } catch (const EDbError& e) {
        throw DbFailure(QStringLiteral("保存第%1版的升级时出错，数据库保持原样。").arg(Version), e);
    }
    if (progress)
        progress(steps, steps);
}

const QList<TTableDef>& TSchema::Tables()
{
    static const QList<TTableDef> tables = buildTables();
    return tables;
}

const QList<TSchemaIndexDef>& TSchema::Indexes()
{
    static const QList<TSchemaIndexDef> indexes = buildIndexes();
    return indexes;
}

const QList<TViewDef>& TSchema::Views()
{
    static const QList<TViewDef> views = buildViews();
    return views;
}

const TTableDef* TSchema::Table(const QString& name)
{
    for (const TTableDef& t : Tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList TSchema::CreateStatements(TDbEngine engine)
{
    return ::CreateStatements(Tables(), Indexes(), Views(), engine) + TContainsIndex::CreateStatements(engine) +
           TOrderKeys::CreateStatements(engine) + TClassCounts::CreateStatements(engine);
}

namespace {
// The columns as the program reads them: amounts kept as doubles read as money.
const TColumnKinds& readColumns()
{
    static const TColumnKinds kinds([] {
        QList<TTableDef> tables = TSchema::Tables();
        for (TTableDef& t : tables)
            for (TColumnDef& c : t.columns)
                if (c.kind == TColumnKind::Double && isAmountColumn(c.name))
                    c.kind = TColumnKind::Money;
        return tables;
    }());
    return kinds;
}
} // namespace

TColumnKind TSchema::ColumnKind(const QString& table, const QString& column)
{
    return readColumns().kind(table, column);
}

namespace {
// A column of a view: its name as the view writes it and the table it is a column of (empty for
// an expression or a column of a nested select).
struct TViewColumn {
    QString name;
    QString table;
};

// The columns of a view of the schema from its statement: the select list up to the outermost
// FROM, each item "alias.Column", "alias.Column AS Name", "alias.*" or "expression AS Name", the
// aliases those of the statement's tables ("FROM Borrowinfo b", "JOIN Bookinfo k").
QList<TViewColumn> viewColumns(const QString& select)
{
    QHash<QString, QString> tables;
    static const QRegularExpression aliased(QStringLiteral(R"((?:FROM|JOIN)\s+(\w+)\s+(\w+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto m = aliased.globalMatch(select); m.hasNext();) {
        const QRegularExpressionMatch x = m.next();
        tables.insert(x.captured(2).toLower(), x.captured(1));
    }
    QStringList items;
    QString item;
    int depth = 0;
    for (qsizetype i = select.indexOf(QStringLiteral("SELECT "), 0, Qt::CaseInsensitive) + 7; i < select.size(); ++i) {
        const QChar ch = select[i];
        if (ch == u'\'') {
            const qsizetype close = select.indexOf(u'\'', i + 1);
            item += select.mid(i, close < 0 ? -1 : close - i + 1);
            i = close < 0 ? select.size() : close;
            continue;
        }
        depth += ch == u'(' ? 1 : ch == u')' ? -1 : 0;
        if (depth == 0 && QStringView(select).mid(i).startsWith(QStringLiteral(" FROM "), Qt::CaseInsensitive))
            break;
        if (depth == 0 && ch == u',') {
            items << item.trimmed();
            item.clear();
        } else {
            item += ch;
        }
    }
    items << item.trimmed();
    static const QRegularExpression named(QStringLiteral(R"(^(.*\S)\s+AS\s+(\w+)$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reference(QStringLiteral(R"(^(\w+)\.(\w+|\*)$)"));
    QList<TViewColumn> out;
    for (const QString& it : std::as_const(items)) {
        const QRegularExpressionMatch n = named.match(it);
        const QString expression = n.hasMatch() ? n.captured(1).trimmed() : it;
        const QRegularExpressionMatch r = reference.match(expression);
        const QString table = r.hasMatch() ? tables.value(r.captured(1).toLower()) : QString();
        if (r.hasMatch() && r.captured(2) == u"*") {
            if (const TTableDef* t = TSchema::Table(table))
                for (const TColumnDef& c : t->columns)
                    out.append({c.name, t->name});
            continue;
        }
        out.append({n.hasMatch() ? n.captured(2) : r.hasMatch() ? r.captured(2) : it, table});
    }
    return out;
}

// The names of the views' columns by view and column, in lower case. SQLite names a view's
// column as the view writes it and tells the table the column comes from, whose spelling the
// column then takes when it is that table's (k.SortCode AS Sortcode gives SortCode); PostgreSQL
// tells the view and the name in lower case. Here the same names come from the view.
const QHash<QString, QHash<QString, QString>>& viewColumnNames()
{
    static const QHash<QString, QHash<QString, QString>> views([] {
        QHash<QString, QHash<QString, QString>> out;
        for (const TViewDef& v : TSchema::Views()) {
            QHash<QString, QString>& columns = out[v.name.toLower()];
            for (const TViewColumn& c : viewColumns(v.select)) {
                const QString spelled = readColumns().name(c.table, c.name);
                columns.insert(c.name.toLower(), spelled.compare(c.name, Qt::CaseInsensitive) == 0 ? spelled : c.name);
            }
        }
        return out;
    }());
    return views;
}
} // namespace

QString TSchema::ColumnName(const QString& table, const QString& column)
{
    const auto& views = viewColumnNames();
    if (const auto view = views.constFind(table.toLower()); view != views.constEnd())
        return view->value(column.toLower());
    return readColumns().name(table, column);
}

void TSchema::DescribeColumns(TDbConnection& conn)
{
    conn.setColumnKinds(&ColumnKind);
    conn.setColumnNames(&ColumnName);
}

void TSchema::CreateDatabase(TDbConnection& conn)
{
    TTransaction tx(conn);
    for (const QString& sql : CreateStatements(conn.engine()))
        conn.execDirect(sql);
    conn.exec(QStringLiteral("INSERT INTO SchemaInfo (Version) VALUES (?)"), {Version});
    TSeedData::Insert(conn);
    // The version of the collator the keys are made by.
    TOrderKeys::Refresh(conn);
    tx.commit();
}

int TSchema::InstalledVersion(TDbConnection& conn)
{
    try {
        // Asked of the catalogue first: a database without the table is no library, and no
        // failed statement is logged for it.
        const QString hasTable = conn.engine() == TDbEngine::SQLite
                                     ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = 'schemainfo'")
                                     : QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                                      "WHERE table_schema = current_schema() AND lower(table_name) = 'schemainfo'");
        if (conn.scalar(hasTable).toInt() == 0)
            return -1;
        const QVariant v = conn.scalar(QStringLiteral("SELECT MAX(Version) FROM SchemaInfo"));
        return v.isNull() ? -1 : v.toInt();
    } catch (const EDbError&) {
        return -1;
    }
}

QString LocalCopyPath(const QString& path, int version)
{
    const QString base = QStringLiteral("%1.v%2.bak").arg(path).arg(version);
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1.%2").arg(base).arg(n);
    return candidate;
}

bool UpgradeLibrary(TDbConnection& conn, QString* copyPath, QString* error, const TUpgradeProgress& progress)
{
    if (copyPath)
        copyPath->clear();
    try {
        const int installed = TSchema::InstalledVersion(conn);
        if (installed >= TSchema::Version) {
            // Keys made by another collator are made again by this one.
            if (installed == TSchema::Version)
                TOrderKeys::Refresh(conn);
            return true;
        }
        const TDbParams& p = conn.params();
        const bool local = p.engine == TDbEngine::SQLite && !p.path.startsWith(QStringLiteral("\\\\"));
        // The copy is a step of its own, before the schema's.
        const int first = local ? 1 : 0;
        const int steps = first + TSchema::StepsAbove(installed);
        std::optional<TCopyFile> copy;
        if (local) {
            if (progress)
                progress(0, steps);
            // What an upgrade killed half-way left goes first. The copy is written under a name of
            // its own and takes its name only once the upgrade is done: a run cut short never
            // leaves a partial copy under the name of a good one, nor a further copy each time.
            RemoveCopyLeftovers(p.path);
            copy.emplace(p.path, QStringLiteral("upgrade"));
            if (!copy->ok())
                throw EDbError(QStringLiteral("升级前无法复制数据库：%1").arg(copy->error()));
            // A consistent copy of the whole file, whatever the journal still holds.
            conn.exec(QStringLiteral("VACUUM INTO ?"), {copy->path()});
            copy->Written();
        }
        TSchema::Upgrade(conn, [&](int done, int) {
            if (progress)
                progress(first + done, steps);
        });
        if (copy) {
            const QString name = LocalCopyPath(p.path, installed);
            if (copy->Keep(name) && copyPath)
                *copyPath = name;
        }
        return true;
    } catch (const EDbError& e) {
        if (error)
            *error = QStringLiteral("数据库升级失败：") + e.message();
        return false;
    }
}
