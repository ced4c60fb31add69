#include "uFindQuery.h"

#include "uDMData.h"
#include "uPublic.h"

#include <QKeyEvent>
#include <QMenu>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QToolButton>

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
        connect(a, &QAction::triggered, this, [this, i] { SetFindMode(i); });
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
    const TSqlCondition cond = SearchCondition(text.trimmed());
    QString sql = SelectSql() + cond.whereClause();
    const QString order = m_modes.value(FindMode).orderBy;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    QSqlQuery q = Db().exec(Db().dialect().limit(sql, RowLimit), SelectValues() + cond.values());

    auto rows = std::make_unique<QStandardItemModel>(0, int(m_columns.size()));
    for (int c = 0; c < m_columns.size(); ++c) {
        rows->setHeaderData(c, Qt::Horizontal, m_columns[c].caption);
        rows->setHeaderData(c, Qt::Horizontal, m_columns[c].field, FieldNameRole);
        rows->setHeaderData(c, Qt::Horizontal, m_columns[c].width, ColumnWidthRole);
    }
    QList<int> source;
    for (const TPickerColumn& c : std::as_const(m_columns))
        source << q.record().indexOf(c.field);
    while (q.next()) {
        QList<QStandardItem*> row;
        for (int c = 0; c < m_columns.size(); ++c) {
            auto* item = new QStandardItem(source[c] < 0 ? QString() : DisplayText(m_columns[c].field, q.value(source[c])));
            item->setEditable(false);
            row << item;
        }
        rows->appendRow(row);
    }
    return rows;
}

QString TFrmFindQuery::DisplayText(const QString& field, const QVariant& value) const
{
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

TSqlCondition NameCondition(const TDbDialect& d, const QString& prefix, const QString& nameExpr, const QString& text)
{
    return LikeCondition(d, nameExpr, text, TLikeMode::Contains) ||
           LikeCondition(d, prefix + QStringLiteral("Py"), text, TLikeMode::StartsWith) ||
           LikeCondition(d, prefix + QStringLiteral("Wb"), text, TLikeMode::StartsWith) ||
           LikeCondition(d, prefix + QStringLiteral("Wbh"), text, TLikeMode::StartsWith);
}

TSqlCondition ItemSearchCondition(const TDbDialect& d, int findMode, const QString& codeExpr, const QString& text)
{
    if (text.isEmpty())
        return {};
    switch (findMode) {
    case 1: return NameCondition(d, QStringLiteral("a."), QStringLiteral("a.Name"), text);
    case 2: return LikeCondition(d, QStringLiteral("a.SortCode"), text, TLikeMode::Contains);
    default: break;
    }
    return LikeCondition(d, codeExpr, text, TLikeMode::StartsWith) ||
           TSqlCondition(QStringLiteral("a.BookIsbn = ?"), {text});
}
