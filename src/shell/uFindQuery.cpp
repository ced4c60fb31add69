#include "uFindQuery.h"

#include "uDMData.h"
#include "uPubRoutines.h"
#include "uPublic.h"
#include "uSearchText.h"
#include "uSqlDataSet.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {
// The rows of one search: the query read a page at a time, shown through the dataset model,
// with the picker's column widths. The rows own their query.
class TPickerRows : public TDataSetModel {
public:
    TPickerRows(std::unique_ptr<TSqlDataSet> data, const QList<int>& widths)
        : m_data(std::move(data)), m_source(std::make_unique<TDataSource>(m_data.get())), m_widths(widths)
    {
        setDataSource(m_source.get());
    }
    ~TPickerRows() override { setDataSource(nullptr); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == TFrmFindCode::ColumnWidthRole)
            return m_widths.value(section);
        return TDataSetModel::headerData(section, orientation, role);
    }

private:
    std::unique_ptr<TSqlDataSet> m_data;
    std::unique_ptr<TDataSource> m_source;
    QList<int> m_widths;
};
} // namespace

TFrmFindQuery::TFrmFindQuery(QWidget* parent) : TFrmFindCode(parent)
{
}

void TFrmFindQuery::SetColumns(const QList<TPickerColumn>& columns)
{
    m_columns = columns;
}

void TFrmFindQuery::SetModes(const QList<TPickerMode>& modes)
{
    m_modes = modes;
    PopupMenu1->clear();
    for (int i = 0; i < m_modes.size(); ++i) {
        QAction* a = PopupMenu1->addAction(m_modes[i].caption);
        a->setObjectName(QStringLiteral("N%1").arg(i + 1));
        ConnectGuarded(a, &QAction::triggered, [this, i] { SetFindMode(i); });
    }
}

void TFrmFindQuery::InitForm()
{
    TFrmFindCode::InitForm();
    if (!m_modes.isEmpty())
        TbCaption->setText(m_modes.value(FindMode).caption);
}

void TFrmFindQuery::SetFindMode(int mode)
{
    if (mode < 0 || mode >= m_modes.size())
        return;
    FindMode = mode;
    TbCaption->setText(m_modes[mode].caption);
    Search();
}

TPagedStatement TFrmFindQuery::SearchStatement(const QString& text) const
{
    if (TTextListing listing; !text.trimmed().isEmpty() && TextListing(&listing))
        return TextOrderStatement(Db(), listing, text.trimmed(), TNameSearch::NameOrCodes);
    TPagedStatement st;
    st.orderBy = m_modes.value(FindMode).orderBy;
    st.key = KeyField;
    QList<TSqlCondition> conditions = SearchConditions(text.trimmed());
    if (conditions.isEmpty() || std::any_of(conditions.begin(), conditions.end(), [](const TSqlCondition& c) { return c.isEmpty(); }))
        conditions = {TSqlCondition()};
    // One SELECT per condition; the pages are read from them in one order, each along its own
    // index. The select itself may bind values (state words) ahead of the condition's.
    QStringList arms;
    for (const TSqlCondition& c : std::as_const(conditions)) {
        arms << SelectSql() + c.whereClause();
        st.values += SelectValues() + c.values();
    }
    st.sql = arms.join(QStringLiteral(" UNION ALL "));
    return st;
}

TSearchText::TRefusal TFrmFindQuery::SearchRefusal(const QString& text) const
{
    if (TTextListing listing; TextListing(&listing))
        return TSearchText::Refusal(text, listing.table, QStringList{listing.column} + TContainsIndex::CodeColumns());
    return TSearchText::Refusal(text, QString(), {});
}

std::unique_ptr<QAbstractItemModel> TFrmFindQuery::RunSearch(const QString& text)
{
    auto data = std::make_unique<TSqlDataSet>(&Db());
    data->SetPagedStatement(SearchStatement(text), PageSize);
    data->SetMaxRows(RowLimit);
    data->Open();

    QStringList fields;
    QList<int> widths;
    for (const TPickerColumn& c : std::as_const(m_columns)) {
        TField* f = data->FindField(c.field);
        if (!f)
            continue;
        f->SetDisplayLabel(c.caption);
        f->OnGetText = [this, name = c.field](TField* field, QString& text, bool) { text = DisplayText(name, field->Value()); };
        fields << f->FieldName();
        widths << c.width;
    }
    auto rows = std::make_unique<TPickerRows>(std::move(data), widths);
    rows->setFieldNames(fields);
    return rows;
}

QString TFrmFindQuery::DisplayText(const QString& field, const QVariant& value) const
{
    if (value.metaType() == QMetaType::fromType<TMoney>())
        return value.value<TMoney>().toString(2);
    if (field.compare(QStringLiteral("IsOut"), Qt::CaseInsensitive) == 0) {
        const QString s = value.toString().trimmed();
        return s.isEmpty() ? QStringLiteral("在馆") : s;
    }
    const TColumnKind kind = Db().columnKind({}, field);
    if (kind == TColumnKind::Date || field.endsWith(QStringLiteral("Date"), Qt::CaseInsensitive)) {
        const QDate d = TDbConnection::toDate(value);
        if (d.isValid())
            return DateText(d);
    }
    return value.toString();
}

bool TFrmFindQuery::Edit1KeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F6) {
        SetFindMode(FindMode);
        return true;
    }
    return TFrmFindCode::Edit1KeyDown(event);
}

bool TFrmFindQuery::DBGrid1KeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F6) {
        SetFindMode(FindMode);
        return true;
    }
    return TFrmFindCode::DBGrid1KeyPress(event);
}

TSqlCondition LikeCondition(const TDbDialect& d, const QString& expr, const QString& text, TLikeMode mode)
{
    return TSqlCondition(d.like(expr), {LikePattern(text, mode)});
}

TSqlCondition PrefixCondition(const TDbDialect& d, const QString& expr, const QString& text)
{
    if (d.engine() == TDbEngine::SQLite)
        return LikeCondition(d, expr, text, TLikeMode::StartsWith);
    // The lower-case text compared character by character: a prefix of it is a range of the
    // code prefix index, whatever the database's collation. ILIKE compares the same way. A code
    // beginning with the text never sorts before it: where many codes begin so, the pages are
    // read along the code's own index from there on, not from its start.
    return TSqlCondition(QStringLiteral("lower(%1::text) LIKE lower(?) ESCAPE '%2' AND %1 >= ?").arg(expr, QString(LikeEscapeChar)),
                         {LikePattern(text, TLikeMode::StartsWith), text});
}

TSqlCondition NameCondition(const TDbDialect& d, const QString& prefix, const QString& nameExpr, const QString& text)
{
    return LikeCondition(d, nameExpr, text, TLikeMode::Contains) ||
           LikeCondition(d, prefix + QStringLiteral("Py"), text, TLikeMode::StartsWith) ||
           LikeCondition(d, prefix + QStringLiteral("Wb"), text, TLikeMode::StartsWith) ||
           LikeCondition(d, prefix + QStringLiteral("Wbh"), text, TLikeMode::StartsWith);
}

bool LooksLikeIsbn(const QString& text)
{
    // Digits, an ISBN-10's or ISSN's check letter at most at the end, however written.
    static const QRegularExpression number(QStringLiteral("^\\d+X?$"));
    return number.match(IsbnKey(text)).hasMatch();
}

QList<TSqlCondition> ItemSearchConditions(TDbConnection& conn, int findMode, const QString& codeExpr, const QString& itemTable,
                                          const QString& text, int keyRows)
{
    if (text.isEmpty())
        return {};
    const TDbDialect& d = conn.dialect();
    switch (findMode) {
    case 1: return {TContainsIndex::NameSearch(conn, itemTable, QStringLiteral("a."), text, TNameSearch::NameOrCodes, keyRows)};
    case 2: return {LikeCondition(d, QStringLiteral("a.SortCode"), text, TLikeMode::Contains)};
    default: break;
    }
    const TSqlCondition byCode = PrefixCondition(d, codeExpr, text);
    if (!LooksLikeIsbn(text))
        return {byCode};
    // The copies of the number by their codes: the engine reads them through the ISBN's index
    // and visits them in code order, never walking every code for the few that match.
    return {byCode, TSqlCondition(QStringLiteral("%1 IN (SELECT Code FROM %2 WHERE %4) AND NOT (%3)")
                                      .arg(codeExpr, itemTable, byCode.sql(), IsbnMatchSql(d, QStringLiteral("BookIsbn"))),
                                  IsbnMatchValues(text) + byCode.values())};
}

TPagedStatement TextOrderStatement(TDbConnection& conn, const TTextListing& l, const QString& text, TNameSearch what)
{
    const TDbDialect& d = conn.dialect();
    const bool lite = d.engine() == TDbEngine::SQLite;
    TPagedStatement st;
    st.orderBy = QStringLiteral("Low, ") + l.key;
    st.key = l.key;
    st.notNull = QStringLiteral("Low");
    struct TArm {
        QString sql;
        QVariantList values;
    };
    QList<TArm> arms;
    const TContainsIndex::TWord word = TContainsIndex::Find(conn, l.table, l.column, text);
    if (!word.Absent()) {
        // The texts holding the word in order, each text's rows by the column's index in key
        // order. SQLite is told to walk the texts first, and reads a row only when it is
        // listed. PostgreSQL finds that order itself, sorting the rows of each text by key as
        // they come; it takes the keys of a text's rows from the column's index alone (c) and
        // reads the rows it lists by key (a), where reading every row of the texts walked would
        // cost it a read of the table for each.
        const TSqlCondition texts = word.Texts(QStringLiteral("g"));
        const QString from = lite ? QStringLiteral("%1 g CROSS JOIN %2 a ON a.%3 = g.Low").arg(word.GramTable(), l.table, l.column)
                                  : QStringLiteral("%1 g JOIN %2 c ON c.%3 = CAST(g.Low AS CITEXT) JOIN %2 a ON a.%4 = c.%4")
                                        .arg(word.GramTable(), l.table, l.column, l.key);
        arms.append({QStringLiteral("SELECT %1, g.Low AS Low FROM %2%3 WHERE %4").arg(l.columns, from, l.joins, texts.sql()),
                     l.joinValues + texts.values()});
    }
    if (what == TNameSearch::NameOrCodes && !text.isEmpty()) {
        // The rows a search code finds that the text does not, when there are any.
        QStringList codes;
        QVariantList codeValues;
        for (const TSqlCondition& c : TContainsIndex::CodeRows(d, l.table, text)) {
            codes << c.sql();
            codeValues += c.values();
        }
        const QString union_ = codes.join(QStringLiteral(" UNION "));
        if (conn.scalar(QStringLiteral("SELECT 1 WHERE EXISTS (%1)").arg(union_), codeValues).isValid()) {
            const QString low = lite ? QStringLiteral("lower(a.%1)").arg(l.column) : QStringLiteral("lower(CAST(a.%1 AS TEXT))").arg(l.column);
            const QString in = lite ? QStringLiteral("a.Id IN (%1) AND a.Id = a.Id") : QStringLiteral("a.Id = ANY (ARRAY(%1))");
            // (Low typed as text, as in the texts' arm: SQLite merges the two in order only then.)
            arms.append({QStringLiteral("SELECT %1, CAST(COALESCE(%2, '') AS TEXT) AS Low FROM %3 a%4 WHERE %5 AND (a.%6 IS NULL OR NOT (%7))")
                             .arg(l.columns, low, l.table, l.joins, in.arg(union_), l.column, d.like(QStringLiteral("a.") + l.column)),
                         l.joinValues + codeValues + QVariantList{LikePattern(text)}});
        }
    }
    if (arms.isEmpty()) {
        // No row can match: the listing's columns, none of its rows.
        arms.append({QStringLiteral("SELECT %1, '' AS Low FROM %2 a%3 WHERE 1 = 0").arg(l.columns, l.table, l.joins), l.joinValues});
    }
    QStringList sql;
    for (qsizetype i = 0; i < arms.size(); ++i) {
        // SQLite merges the arms in order. PostgreSQL plans each arm of a union for all its
        // rows, so an arm is sorted there on its own (a single arm is planned with the first
        // screen's limit and walks the texts in order).
        sql << (lite || arms.size() == 1 ? arms[i].sql : QStringLiteral("SELECT * FROM (%1 ORDER BY Low, %2) x%3").arg(arms[i].sql, l.key).arg(i));
        st.values += arms[i].values;
    }
    st.sql = sql.join(QStringLiteral(" UNION ALL "));
    return st;
}
