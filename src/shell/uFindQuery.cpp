#include "uFindQuery.h"

#include "uDMData.h"
#include "uPublic.h"
#include "uSqlDataSet.h"

#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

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

std::unique_ptr<QAbstractItemModel> TFrmFindQuery::RunSearch(const QString& text)
{
    // The select itself may bind values (state words) ahead of the search condition's.
    const TSqlCondition cond = SearchCondition(text.trimmed());
    auto data = std::make_unique<TSqlDataSet>(&Db());
    data->SetSelect(SelectSql(), cond, m_modes.value(FindMode).orderBy);
    data->SetParams(SelectValues() + cond.values());
    data->SetPaging(KeyField, PageSize);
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

TSqlCondition ItemSearchCondition(TDbConnection& conn, const QString& table, int findMode, const QString& codeExpr,
                                  const QString& text, int keyRows)
{
    if (text.isEmpty())
        return {};
    const TDbDialect& d = conn.dialect();
    switch (findMode) {
    case 1: return TContainsIndex::NameSearch(conn, table, QStringLiteral("a."), text, TNameSearch::NameOrCodes, keyRows);
    case 2: return LikeCondition(d, QStringLiteral("a.SortCode"), text, TLikeMode::Contains);
    default: break;
    }
    return LikeCondition(d, codeExpr, text, TLikeMode::StartsWith) ||
           TSqlCondition(QStringLiteral("a.BookIsbn = ?"), {text});
}
