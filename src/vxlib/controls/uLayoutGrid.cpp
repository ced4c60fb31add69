#include "uLayoutGrid.h"

#include "uDataSetModel.h"

#include <QHeaderView>
#include <QTableView>

void TTitleProxyModel::setTitle(int section, const QString& caption, Qt::Alignment alignment)
{
    m_titles.insert(section, {caption, alignment});
    Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
}

void TTitleProxyModel::clearTitles()
{
    m_titles.clear();
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant TTitleProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        auto it = m_titles.constFind(section);
        if (it != m_titles.constEnd()) {
            if (role == Qt::DisplayRole)
                return it->first;
            if (role == Qt::TextAlignmentRole)
                return int(it->second);
        }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

TTableViewLayout::TTableViewLayout(QTableView* view, QAbstractItemModel* source, std::function<QString(int)> fieldOf)
    : m_view(view), m_proxy(new TTitleProxyModel(view)), m_fieldOf(std::move(fieldOf))
{
    m_proxy->setSourceModel(source);
    m_view->setModel(m_proxy);
    m_view->horizontalHeader()->setSectionsMovable(true);
}

QString TTableViewLayout::fieldOf(int section) const
{
    if (m_fieldOf)
        return m_fieldOf(section);
    const QAbstractItemModel* source = m_proxy->sourceModel();
    if (!source)
        return {};
    const QString name = source->headerData(section, Qt::Horizontal, TDataSetModel::FieldNameRole).toString();
    return name.isEmpty() ? source->headerData(section, Qt::Horizontal).toString() : name;
}

void TTableViewLayout::ClearColumns()
{
    QHeaderView* h = m_view->horizontalHeader();
    for (int s = 0; s < m_proxy->columnCount(); ++s)
        h->setSectionHidden(s, true);
    m_proxy->clearTitles();
}

bool TTableViewLayout::AddColumn(const QString& fieldName)
{
    // Shown columns stand first, in the order they were added; hidden ones follow.
    QHeaderView* h = m_view->horizontalHeader();
    for (int s = 0; s < m_proxy->columnCount(); ++s) {
        if (!h->isSectionHidden(s) || fieldOf(s).compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        const int shown = ColumnCount();
        h->setSectionHidden(s, false);
        h->moveSection(h->visualIndex(s), shown);
        return true;
    }
    return false;
}

int TTableViewLayout::ColumnCount() const
{
    const QHeaderView* h = m_view->horizontalHeader();
    int n = 0;
    for (int s = 0; s < h->count(); ++s)
        if (!h->isSectionHidden(s))
            ++n;
    return n;
}

int TTableViewLayout::logicalAt(int index) const
{
    const QHeaderView* h = m_view->horizontalHeader();
    int shown = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (h->isSectionHidden(logical))
            continue;
        if (shown++ == index)
            return logical;
    }
    return -1;
}

QString TTableViewLayout::ColumnField(int index) const
{
    const int s = logicalAt(index);
    return s < 0 ? QString() : fieldOf(s);
}

int TTableViewLayout::ColumnWidth(int index) const
{
    const int s = logicalAt(index);
    return s < 0 ? 0 : m_view->columnWidth(s);
}

void TTableViewLayout::SetColumnWidth(int index, int width)
{
    const int s = logicalAt(index);
    if (s >= 0)
        m_view->setColumnWidth(s, width);
}

void TTableViewLayout::SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment)
{
    const int s = logicalAt(index);
    if (s >= 0)
        m_proxy->setTitle(s, caption, alignment);
}
