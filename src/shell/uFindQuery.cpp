#include "uFindQuery.h"

#include "uDMData.h"
#include "uPubRoutines.h"
#include "uPublic.h"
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
                                      .arg(codeExpr, itemTable, byCode.sql(), IsbnMatchSql(QStringLiteral("BookIsbn"))),
                                  IsbnMatchValues(text) + byCode.values())};
}
