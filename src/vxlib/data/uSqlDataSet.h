#pragma once

// The SQL dataset: the rows of one SELECT on the shared connection, fetched into the
// dataset's own buffer (one compact value vector per row), shown through the dataset layer.
//
// - Statements take bound values only: SQL text plus a value list, or a base SELECT plus a
//   condition object (TSqlCondition) and an ORDER BY from fixed code.
// - Fields are typed from the schema: the origin table and column of each result column
//   (QSqlField::tableName() and name()) go to TDbConnection::columnKind; without a table (or
//   an unknown one) the column name alone is asked; without a kind, the Qt type decides. So
//   money, date and Boolean columns are recognised although SQLite reports them as double,
//   text and integer. Money fields (also amounts the schema keeps as doubles, see
//   TSchema::ColumnKind) get the display format "0.00". A field of a column the schema knows
//   is named as the schema spells it (TDbConnection::columnName), on PostgreSQL too, which
//   gives the names of a result in lower case.
// - Editing posts at once with bound INSERT/UPDATE/DELETE statements on the update table by
//   its key fields (both named by the owner from fixed code, never from typed text). An
//   update writes the changed columns only and must change exactly one row, else the post
//   fails ("记录已被其他用户修改或删除，请刷新后重试"). Without an update table the
//   dataset is read-only. SetUpdateMode makes updates (and deletes) also require that the row
//   still holds the values read (optimistic concurrency).
// - Posts inside a transaction: a post changes the buffer at once, the database keeps it only
//   when the transaction commits. The post log (BeginPostLog ... EndPostLog / RollbackPostLog)
//   takes the buffer back when the transaction is rolled back.
// - SetSort reorders the fetched rows in the client ("Name ASC, Code DESC"; text ignores
//   letter case as the database does); nothing is read again (but see paged reading). A
//   posted record keeps its place.
// - Locate by a value ignoring case or by prefix: TDataSet::Locate with loCaseInsensitive /
//   loPartialKey.
// - Requery runs the statement again; the cursor stays on the same row number.
//
// Paged reading (SetPaging), for results that can be large (a query over every loan, a picker
// over every copy): the statement, a SELECT without ORDER BY or LIMIT, is read a page at a time
// in a fixed order, the order columns (SetOrderBy, or SetSelect's orderBy) and then the key, a
// column or columns of the result that are unique and never null (Id, Code). Every page is a
// short statement of its own, SELECT * FROM (statement) WHERE the row comes after the last one
// read ORDER BY ... LIMIT n (keyset paging); nothing stays open between pages.
// - Order: nulls come first in ascending and last in descending order, ties are broken by the
//   key (ascending; descending after a descending reading order an index serves, see
//   SetReadingOrderFields, as the index read backward gives them), text compares as its column
//   does (ignoring case for the schema's columns), on both engines alike. Names in the order are
//   result column names ("a.Name" stands for the result column Name).
// - Open reads the first page; more are read when the cursor moves past the last row read,
//   when a view asks (TDataSetModel::fetchMore) or when Locate/Lookup look past the rows read:
//   they ask the database for the first matching row and read up to it. Bookmarks of rows read
//   stay valid as more are read.
// - TotalCount and TotalSum run one aggregate query under the statement's condition
//   (count(*) and the sums of the SetSumFields) while rows remain unread.
// - SetSort on a result not read to its end runs the statement again in the new order; a
//   result read to its end is sorted in the client (ties by the key, as the database would).
// - A paged dataset is read-only: a post could not keep its row's place among rows not read.
//
// A walk over the records (TDataSetWalk, an export) of a paged dataset without a window or row
// limit keeps a window of two pages while it lasts, so that the rows held do not grow with the
// records walked; the first page is read again at its end when the rows before those held were
// let go.
//
// A window (SetWindowRows, paged reading without a row limit): the dataset holds a run of at
// most about that many rows of the result, so no list holds a large result in memory however
// far the operator goes. Reading on lets go of the first rows held (and reading back, before
// the first row held, of the last ones), as far as the cursor and the links' windows allow.
// First and Last read the first or last page anew; a Locate or bookmark of a record not held,
// and MoveToPosition, read the page at that record (the database names the first match in the
// statement's order, or the record by its key, or by its position). Bookmarks name records by
// their key, so row marks and a bookmark kept across such jumps stay valid. RowOffset (for a
// scroll bar) counts the records before the first row held, once per jump.
//
// Reading order (SetReadingOrderFields): text columns holding Chinese names and titles are
// ordered by pinyin, as a librarian reads them (uReadingOrder.h: ReadingOrderKey in the client,
// TDbDialect::readingKey or a stored key in SQL), in the statement's order, a page's keyset and
// the client's sort alike, on both engines.

#include "uDataSet.h"
#include "uDbEngine.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

// Which values an update or delete requires besides the key.
enum TUpdateMode {
    upWhereAll,       // every column read from the update table still holds the value read
                      // (a blob only when it is written)
    upWhereChanged,   // the columns being written still hold the values read
    upWhereKeyOnly    // the key alone
};

// A statement read a page at a time: the SELECT (without ORDER BY), its values, the order (result
// columns) and the key after it (see SetPaging).
struct TPagedStatement {
    QString sql;
    QVariantList values;
    QString orderBy;
    QString key;
    QString notNull = {};   // order columns the statement never gives a null in (see TSqlDataSet::SetNotNull)
};

class TSqlDataSet : public TDataSet {
public:
    explicit TSqlDataSet(TDbConnection* connection = nullptr);
    ~TSqlDataSet() override;

    TDbConnection* Connection() const { return m_conn; }
    void SetConnection(TDbConnection* connection);

    // The statement and its values (closed dataset, or takes effect on the next open/Requery);
    // clears the order of SetOrderBy.
    void SetSQL(const QString& sql, const QVariantList& params = {});
    // The statement selectWithoutWhere + condition.whereClause() + " ORDER BY " + orderBy (when
    // given), with the condition's values.
    void SetSelect(const QString& selectWithoutWhere, const TSqlCondition& condition, const QString& orderBy = {});
    // The ORDER BY of the statement ("Field [ASC|DESC], ..."); a paged statement is read in it.
    void SetOrderBy(const QString& orderBy) { m_orderBy = orderBy.trimmed(); }
    QString OrderBy() const { return m_orderBy; }
    // The whole statement, with its ORDER BY.
    QString SQL() const;
    const QVariantList& Params() const { return m_params; }
    void SetParams(const QVariantList& params) { m_params = params; }

    // The statement runs again; fields stay, the cursor keeps its row number.
    void Requery() { Refresh(); }

    // Posting: the table and key fields (';'-separated) that INSERT/UPDATE/DELETE use. Both
    // must be plain identifiers from the program's code.
    void SetUpdateTable(const QString& table, const QString& keyFields);
    QString UpdateTable() const { return m_updateTable; }
    QString KeyFields() const { return m_keyFields; }
    // Fields written by posts (';'-separated); empty: every data field named like a column of
    // the update table (its columns read from the database catalog) whose result column comes
    // from that table (when the engine names the origin table).
    void SetUpdateFields(const QString& fields) { m_updateFieldNames = fields; }
    // False for a paged dataset.
    bool CanModify() const override;
    // How an update or delete finds its row; default upWhereKeyOnly. Under upWhereChanged and
    // upWhereAll the statement also compares the columns (TDbDialect::sameValue: null-safe, text
    // with its letter case, money to four places, dates by the day) with the values the buffer
    // holds for the row, so a row another workstation changed meanwhile is not overwritten: the
    // post fails as for a deleted row. Under upWhereAll a post of an unchanged record checks
    // that the row is still there as read; a delete compares every column read too.
    void SetUpdateMode(TUpdateMode mode) { m_updateMode = mode; }
    TUpdateMode UpdateMode() const { return m_updateMode; }

    // The post log, for posts inside a transaction that may be rolled back. BeginPostLog()
    // starts noting what posts and deletes change in the buffer; EndPostLog() forgets the notes
    // (the transaction committed). RollbackPostLog() takes the noted changes back in the buffer
    // only (the database rolled back) and ends the log: inserted records go, updated and deleted
    // ones return as they were, and when the last noted step was a post, its record is in the
    // insert or edit state again with the values it was posted with (modified), so the same
    // post can be tried again. With nothing noted it does nothing: a post that failed left its
    // record in the insert or edit state itself. Opening, closing and Refresh end the log.
    void BeginPostLog();
    void EndPostLog();
    void RollbackPostLog();
    bool PostLogActive() const { return m_postLogActive; }

    // Client-side order of the fetched rows: "Field [ASC|DESC], ..."; empty: fetched order.
    // Unknown fields raise EDatabaseError.
    void SetSort(const QString& sort);
    QString Sort() const { return m_sort; }

    // Number of rows read (and kept) since the statement last ran.
    int FetchedCount() const { return m_fetched; }

    // --- paged reading (see above)
    static constexpr int DefaultPageSize = 100;
    // Reads the statement a page of `pageSize` rows at a time, ordered by the order columns and
    // then `keyFields` (';'-separated result columns, unique and never null). An empty key reads
    // every row at once again. Takes effect on the next Open.
    void SetPaging(const QString& keyFields, int pageSize = DefaultPageSize);
    // SetSQL, SetOrderBy and SetPaging of a paged statement.
    void SetPagedStatement(const TPagedStatement& statement, int pageSize = DefaultPageSize);
    bool Paged() const { return m_pageSize > 0; }
    int PageSize() const { return m_pageSize; }
    QString PageKeyFields() const { return m_pageKeyNames; }
    // Order columns (result names) the statement never gives a null in, besides the key's:
    // PostgreSQL then reads the rows in one part, not the nulls apart. Set before Open.
    void SetNotNull(const QString& fields) { m_notNullNames = fields; }
    // Reads at most this many rows (0: no limit), in either mode; the rows beyond are not there.
    void SetMaxRows(int rows) { m_maxRows = std::max(rows, 0); }
    int MaxRows() const { return m_maxRows; }
    // The fields whose sums the aggregate query computes along with the count (a TotalSum of
    // another field adds it and asks again).
    void SetSumFields(const QStringList& fields);
    bool CanFetchMore() const override;
    // A window of at most about `rows` rows (0: every row read is kept); paged reading only,
    // and only without a row limit. Takes effect on the next Open.
    void SetWindowRows(int rows) { m_windowRows = std::max(rows, 0); }
    int WindowRows() const { return m_windowRows; }
    bool CanFetchBack() const override;
    int RowOffset() override;
    void MoveToPosition(int position) override;
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {}) override;
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) override;
    void GotoBookmark(TBookmark bm) override;
    bool BookmarkValid(TBookmark bm) const override;
    // The result columns ordered as a reader reads them (see above); others order as their
    // column does. `indexed` names those of them whose order the database keeps an index of:
    // on SQLite the statement's result then holds each one's stored key too (ReadingKeyColumn,
    // "NameOrder" beside "Name"), which the order and the pages' keyset compare; on PostgreSQL
    // the index is of the collated text itself. Takes effect with the next order (Open,
    // SetSort, Refresh).
    void SetReadingOrderFields(const QStringList& fields, const QStringList& indexed = {})
    {
        m_readingFields = fields;
        m_indexedReadingFields = indexed;
    }
    const QStringList& ReadingOrderFields() const { return m_readingFields; }
    // The statements of a paged dataset's first page (one per part of the order, usually one)
    // and of its count, as Open and TotalCount run them with Params(): to look at their plans.
    QStringList FirstPageSQL();
    QString CountSQL() const;
    int TotalCount() override;
    int KnownTotalCount() const override;
    QVariant TotalSum(const TField* field) override;
    // The figures of a statement with rows left to read come from the aggregate query, which
    // ReadTotalsLater runs on the connection's background reader
    // (TDbConnection::readInBackground). A client filter or a row limit has none: TotalCount
    // reads the rows there, as when the background read failed (it reports the error then).
    bool TotalsKnown() override;
    void ReadTotalsLater(std::function<void()> ready) override;

protected:
    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    const QVariant* InternalRowValues(int row) const override;
    TBookmark InternalRowBookmark(int row) const override;
    int InternalBookmarkRow(TBookmark bm) const override;
    int InternalPost(int row, bool inserting, const QVariant* values) override;
    void InternalDelete(int row) override;
    void InternalRefresh() override;
    void InternalFilterChanged() override;
    int InternalFetchMore(int count) override;
    int InternalWindowRows() const override;
    int InternalFetchBack(int count) override;
    void InternalDropRows(bool front, int count) override;
    void InternalBeginWalk() override;
    bool InternalEndWalk() override;
    bool InternalSeekFirst() override;
    bool InternalSeekLast() override;
    int InternalFindKey(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                        TCompareOptions options) override;

private:
    struct SortKey {
        int valueIndex;
        TFieldType type;
        bool desc;
    };
    void checkStatement() const;
    void execStatement(const QString& sql);
    void fetchRows();
    void applySort();
    const std::vector<int>& rows() const;
    void rebuildView() const;
    void rebuildPositions() const;
    int storageOfRow(int row) const;
    std::vector<TField*> updateFields() const;
    const QStringList& tableColumns() const;
    std::vector<TField*> keyFieldList() const;
    // "k1 = ? AND k2 = ?" for the key fields, their values of row appended to binds.
    QString keyCondition(const QVariant* row, QVariantList* binds) const;
    // " AND <col still as read> ..." for the update mode: the non-key fields among `fields`
    // (upWhereChanged: the written ones, `changed`; upWhereAll: every one, blobs only when
    // changed), their values of row appended to binds.
    QString unchangedCondition(const QVariant* row, const std::vector<TField*>& fields,
                               const std::vector<const TField*>& changed, QVariantList* binds) const;
    struct PostLogEntry {
        enum Kind { Inserted, Updated, Deleted } kind;
        int storage;                      // storage row of the record
        size_t orderPos;                  // Inserted, Deleted: its place in m_order
        std::vector<QVariant> before;     // Updated, Deleted: the stored values before
        std::vector<QVariant> posted;     // Inserted, Updated: the edit buffer as posted
    };
    void notePost(PostLogEntry entry);
    TFieldType fieldTypeOf(const QString& table, const QString& column, QMetaType qtType, int length) const;

    // Paged reading.
    struct PageColumn {
        QString column;       // the result column
        int valueIndex;
        TFieldType type;
        bool desc;
        bool nullable;        // false for the key's columns
        bool reading = false; // ordered by the reading order (SetReadingOrderFields)
        bool indexed = false; // an index serves its reading order (see SetReadingOrderFields)
    };
    // The column's reading order is its stored key (SQLite, an indexed column).
    bool storedKey(const PageColumn& c) const;
    // One part of "the rows after (or before) a position": a condition, its values, and the
    // order of the rows in it from column orderFrom on (leadNonNull: that column holds no null
    // there; backward: in the reverse order, nearest first).
    struct PageSegment {
        QString where;
        QVariantList binds;
        int orderFrom;
        bool leadNonNull;
        bool backward = false;
    };
    QString pagedSelect() const;
    // "Name DESC, ..." as (result column, descending) pairs; raises for a bad direction.
    std::vector<std::pair<QString, bool>> parseOrder(const QString& order) const;
    // The order and then the key, as fields of the open result.
    std::vector<PageColumn> pageColumnsOf(const QString& order) const;
    // The same by names alone, for the first page's statement before the columns are known.
    std::vector<PageColumn> orderColumnsByName(const QString& order) const;
    static void cutAfterKey(std::vector<PageColumn>& columns);
    // The key breaks ties descending after an order ending in a descending indexed reading
    // column, ascending otherwise.
    static bool keyRunsDescending(const std::vector<PageColumn>& order);
    QString columnExpr(const PageColumn& c) const;
    QString columnParam(const PageColumn& c) const;
    QVariant columnBind(const PageColumn& c, const QVariant& v) const;
    QString orderList(int from, bool leadNonNull, bool backward = false) const;
    // The parts of the rows after `position` (or, backward, before it, nearest first), all rows
    // for none; inclusive: the row at the position itself too (forward only).
    std::vector<PageSegment> segments(const std::vector<QVariant>* position, bool backward = false,
                                      bool inclusive = false) const;
    std::vector<PageSegment> segmentParts(const std::vector<QVariant>* position, bool backward, bool inclusive) const;
    QString segmentSql(const PageSegment& seg, const QString& extraWhere, int limit) const;
    void resetPages();
    int readPages(qint64 want);
    bool appendFetched(const QSqlQuery& q);
    // A row read (width values) kept as the last held row; false for a row already held.
    bool appendValues(std::vector<QVariant>&& row);
    QString keyText(const QVariant* row) const;
    // The key's columns of the result (value indexes), from the open fields.
    std::vector<int> keyValueIndexes() const;
    // The values of a row in the order's columns (its position).
    std::vector<QVariant> positionOf(const QVariant* row) const;
    // Window reading.
    bool windowed() const { return Paged() && (m_windowRows > 0 || m_walkWindow) && m_maxRows == 0; }
    // Reads back at least `want` rows before `from` (the end for none), nearest first, and puts
    // them before the rows held; returns how many.
    int readBack(qint64 want, const std::vector<QVariant>* from);
    // The held rows become a page at `row` (a result row, width values): the row, the page after
    // it, and the page before it when too few rows follow. Returns the row's shown row.
    int jumpToRow(std::vector<QVariant>&& row);
    // The first row of the result (after `after`, or the whole result for none) meeting the
    // search's condition and the search itself; false when none.
    bool findInDatabase(const std::vector<TField*>& keyFields, const QVariantList& keyValues, TCompareOptions options,
                        const std::vector<QVariant>* after, std::vector<QVariant>* row);
    bool rowMatches(const QVariant* row, const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                    TCompareOptions options);
    // The row of the result with these key values (m_pageKeyNames order); false when gone.
    bool readRowByKey(const QVariantList& key, std::vector<QVariant>* row);
    // Reads the current row of a query into width values.
    std::vector<QVariant> rowOf(const QSqlQuery& q) const;
    void compactStorage();
    void ensureTotals();
    QString totalsSql(const QStringList& columns, const QStringList& summed) const;
    QString searchCondition(const std::vector<TField*>& keyFields, const QVariantList& keyValues,
                            TCompareOptions options, QVariantList* binds) const;
    bool usableColumn(const TField* f) const;
    // A text field of SetReadingOrderFields.
    bool isReadingField(const TField* f) const;

    TDbConnection* m_conn = nullptr;
    QString m_sql;
    QVariantList m_params;
    QString m_updateTable;
    QString m_keyFields;
    QString m_updateFieldNames;
    TUpdateMode m_updateMode = upWhereKeyOnly;
    bool m_postLogActive = false;
    std::vector<PostLogEntry> m_postLog;
    mutable QStringList m_tableColumns;      // lower case, read once per update table
    mutable QString m_tableColumnsOf;
    QString m_sort;
    std::vector<SortKey> m_sortKeys;

    QSqlQuery m_query;                       // between InternalInitFieldDefs and InternalOpen
    bool m_queryReady = false;
    std::vector<QString> m_originTables;     // per data field
    int m_width = 0;
    std::vector<QVariant> m_values;          // storage rows * width
    std::vector<int> m_order;                // live storage rows in shown order (before filter)
    mutable std::vector<int> m_view;         // filtered m_order
    mutable bool m_viewDirty = true;
    mutable std::vector<int> m_positions;    // storage row -> shown row, -1
    mutable bool m_positionsDirty = true;
    quint32 m_fetchSerial = 0;
    int m_fetched = 0;
    int m_autoIncIndex = -1;
    std::vector<TFieldType> m_types;         // per value index
    QString m_orderBy;

    int m_pageSize = 0;                      // 0: not paged
    QString m_pageKeyNames;
    QString m_notNullNames;
    int m_maxRows = 0;
    QStringList m_columnNames;               // per value index: the result column, empty when not usable in SQL
    std::vector<PageColumn> m_pageColumns;   // order columns, then the key
    QString m_firstPageSql;                  // the statement m_query ran for the columns
    std::vector<QVariant> m_lastPos;         // their values in the last row read from the database
    bool m_hasLastPos = false;
    bool m_more = false;                     // rows may remain unread
    QHash<QString, int> m_slotOfKey;         // keys of the rows held -> storage row, so a row read twice is kept once
    std::vector<int> m_keyIndexes;           // value indexes of the key's columns
    // The window.
    int m_windowRows = 0;
    bool m_walkWindow = false;               // a window for a walk's time (TDataSetWalk)
    bool m_less = false;                     // rows may come before the first row held
    int m_offset = 0;                        // records before the first row held; -1: not counted yet
    bool m_lastInclusive = false;            // the next read on starts at m_lastPos itself
    bool m_jumpAllowed = false;              // a Locate may move the window
    QStringList m_readingFields;
    QStringList m_indexedReadingFields;
    // Bookmarks of a window: one number per key for as long as the dataset is open.
    struct KeyOfBookmark {
        QString text;
        QVariantList values;
    };
    mutable std::vector<qint64> m_slotBookmark;   // storage row -> its bookmark, 0 while none
    mutable QHash<QString, qint64> m_bookmarkOfKey;
    mutable QHash<qint64, KeyOfBookmark> m_keyOfBookmark;
    mutable qint64 m_nextBookmark = 1;
    QStringList m_sumFields;
    // The aggregate query of the count and the SetSumFields' sums: its columns, with the fields
    // summed in the order of the sums.
    QString totalsQuery(std::vector<const TField*>* fields) const;
    void storeTotals(const QVariantList& row, const std::vector<const TField*>& fields);
    std::unique_ptr<QObject> m_totalsContext;            // the background answers' receiver
    std::vector<std::function<void()>> m_totalsWaiting;
    bool m_totalsAsked = false;
    bool m_totalsFailed = false;
    quint32 m_totalsSerial = 0;                          // the m_totalsGeneration asked for
    quint32 m_totalsGeneration = 0;                      // grows whenever the rows are read anew
    bool m_totalsValid = false;
    int m_totalCount = 0;
    QHash<QString, QVariant> m_totalSums;    // by field name in lower case
};
