/*
 * Shows a desk's work list as a table. Each call reads the rows live from the rules' lines(). The
 * columns come from Fields() once, at construction. data() turns each value into display text and
 * an alignment. The model keeps a reference to the rules, so the rules must outlive it, and
 * refresh() must follow any change to the lines.
 */
#include "uWorkListModel.h"

#include "uPublic.h"

TWorkListModel::TWorkListModel(const TDeskRules& rules, QObject* parent)
    : QAbstractTableModel(parent), m_rules(rules), m_fields(Fields(rules.kind()))
{
}

QStringList TWorkListModel::Fields(const TItemKind& kind)
{
    // Column order: the loan's own fields, then the item kind's columns, then the overdue days and
    // the fine.
    QStringList f{QStringLiteral("State"), QStringLiteral("Code"), QStringLiteral("Rcode"), QStringLiteral("BorrowDate"),
                  QStringLiteral("ReturnDate"), QStringLiteral("RenewDate"), QStringLiteral("RenewTimes")};
    f += kind.itemColumns;
    f << QStringLiteral("ExceedDay") << QStringLiteral("ExceedFund");
    return f;
}

bool TWorkListModel::IsMoneyField(const QString& field)
{
    // Case-blind, so "bookprice" as the database spells it matches too.
    for (const char* money : {"BookPrice", "ExceedFund"})
        if (field.compare(QLatin1String(money), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TWorkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rules.lines().size());
}

int TWorkListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TWorkListModel::data(const QModelIndex& index, int role) const
{
    // If the lines shrank before refresh(), the extra rows return no value instead of indexing out
    // of range.
    if (!index.isValid() || index.row() >= m_rules.lines().size())
        return {};
    const QString& field = m_fields[index.column()];
    const QVariant v = m_rules.lines()[index.row()].value(field);
    if (role == Qt::DisplayRole) {
        if (v.isNull())
            return {};
        if (v.typeId() == QMetaType::QDate)
            return DateText(v.toDate());
        if (IsMoneyField(field))
            return TMoney::fromVariant(v).toString(2);
        // Overdue days show as a whole number: 3.0 becomes "3".
        if (field.compare(QStringLiteral("ExceedDay"), Qt::CaseInsensitive) == 0)
            return QString::number(v.toDouble(), 'f', 0);
        return v;
    }
    if (role == Qt::TextAlignmentRole) {
        // A money value may come as text (PostgreSQL's numeric); it lines up to the right all the same.
        if (IsMoneyField(field))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: return int(Qt::AlignRight | Qt::AlignVCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return {};
}

QVariant TWorkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TWorkListModel::refresh()
{
    // An empty reset is enough: the rows live in the rules, so views only need to ask rowCount()
    // and data() again.
    beginResetModel();
    endResetModel();
}
