/*
 * Shows a model in a QTableView through TTitleProxyModel, which overrides only horizontal header
 * text and alignment. TTableViewLayout treats a column as shown when its header section is not
 * hidden. It keeps shown columns first in visual order and counts every public index among those
 * only, mapping each to a model column through logicalAt. TKeptColumnsLayout holds its own column
 * list and, around each model reset or column change, reads the operator's order and widths back
 * from the view, then hides everything and re-adds its list.
 */
#include "uLayoutGrid.h"

#include "uDataSetModel.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

void TTitleProxyModel::setTitle(int section, const QString& caption, Qt::Alignment alignment)
{
    // insert replaces any earlier title of the section; the signal makes the view repaint that
    // header.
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

// The proxy is parented to the view, which therefore owns and deletes it.
TTableViewLayout::TTableViewLayout(QTableView* view, QAbstractItemModel* source, std::function<QString(int)> fieldOf)
    : m_view(view), m_proxy(new TTitleProxyModel(view)), m_fieldOf(std::move(fieldOf))
{
    m_proxy->setSourceModel(source);
    m_view->setModel(m_proxy);
    // Movable sections let the operator drag columns, which is why indexes are mapped through
    // visual order.
    m_view->horizontalHeader()->setSectionsMovable(true);
}

QString TTableViewLayout::fieldOf(int section) const
{
    // A given function takes precedence. Without one, the field-name role is asked, and when that
    // is empty (a model without such a role) the plain header text is used.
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
    // Columns are hidden, not removed, so the model and the visual order stay; titles are dropped
    // too.
    for (int s = 0; s < m_proxy->columnCount(); ++s)
        h->setSectionHidden(s, true);
    m_proxy->clearTitles();
}

bool TTableViewLayout::AddColumn(const QString& fieldName)
{
    // Shown columns stand first, in the order they were added; hidden ones follow.
    QHeaderView* h = m_view->horizontalHeader();
    for (int s = 0; s < m_proxy->columnCount(); ++s) {
        // Only hidden sections are candidates, so a field already shown is refused and cannot
        // appear twice; names compare without case.
        if (!h->isSectionHidden(s) || fieldOf(s).compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        const int shown = ColumnCount();
        h->setSectionHidden(s, false);
        // Shown columns hold visual places 0..shown-1, so moving to place shown makes this column
        // the rightmost shown one; e.g. with 3 shown, a field at visual place 7 moves to 3.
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
        // Walks visual places and skips hidden sections; e.g. with visual order 4, 0, 2 and 0
        // hidden, index 1 maps to model column 2. A negative or too large index gives -1.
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

TKeptColumnsLayout::TKeptColumnsLayout(QTableView* view, QAbstractItemModel* source, std::function<QString(int)> fieldOf)
    : m_grid(view, source, std::move(fieldOf))
{
    // The view lays out its new sections first (it connected earlier); the kept columns follow.
    QAbstractItemModel* model = m_grid.proxy();
    auto sync = [this] { syncFromView(); };
    auto show = [this] { project(); };
    // Each change is framed. Before it, sync reads order and widths while the view still shows the
    // old columns; after it, project lays the kept list over the new ones. The lambdas capture
    // this without a context object, so the connections are kept and cut in the destructor.
    m_connections << QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, sync)
                  << QObject::connect(model, &QAbstractItemModel::modelReset, show)
                  << QObject::connect(model, &QAbstractItemModel::columnsAboutToBeInserted, sync)
                  << QObject::connect(model, &QAbstractItemModel::columnsInserted, show)
                  << QObject::connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, sync)
                  << QObject::connect(model, &QAbstractItemModel::columnsRemoved, show);
}

TKeptColumnsLayout::~TKeptColumnsLayout()
{
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
}

void TKeptColumnsLayout::syncFromView() const
{
    // The shown columns, left to right, as the operator left them.
    QList<Column> shown;
    // Collects kept columns in the view's left-to-right order, with the widths the view now has;
    // shown fields that are not kept are ignored.
    for (int k = 0; k < m_grid.ColumnCount(); ++k) {
        const QString field = m_grid.ColumnField(k);
        for (const Column& c : std::as_const(m_columns)) {
            if (c.field.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            Column moved = c;
            moved.width = m_grid.ColumnWidth(k);
            shown.append(moved);
            break;
        }
    }
    // They take the places the shown columns held; the others keep theirs.
    int next = 0;
    // Example: kept A, X, B, with X not shown and the view showing B then A. A's slot takes B, X
    // stays, and B's slot takes A, giving B, X, A.
    for (Column& c : m_columns) {
        const bool isShown = std::any_of(shown.cbegin(), shown.cend(), [&](const Column& s) {
            return s.field.compare(c.field, Qt::CaseInsensitive) == 0;
        });
        if (isShown && next < shown.size())
            c = shown[next++];
    }
}

void TKeptColumnsLayout::project()
{
    // Hides everything and re-adds the kept columns in order; a field the model lacks is skipped,
    // and a width of 0 leaves the view's width.
    m_grid.ClearColumns();
    for (const Column& c : std::as_const(m_columns)) {
        if (!m_grid.AddColumn(c.field))
            continue;
        const int k = m_grid.ColumnCount() - 1;
        if (c.titled)
            m_grid.SetColumnTitle(k, c.caption, c.alignment);
        if (c.width > 0)
            m_grid.SetColumnWidth(k, c.width);
    }
}

int TKeptColumnsLayout::shownIndex(int index) const
{
    const QString& field = m_columns[index].field;
    for (int k = 0; k < m_grid.ColumnCount(); ++k)
        if (m_grid.ColumnField(k).compare(field, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

void TKeptColumnsLayout::ClearColumns()
{
    m_columns.clear();
    m_grid.ClearColumns();
}

bool TKeptColumnsLayout::AddColumn(const QString& fieldName)
{
    // Reads the view first so that a later project keeps the operator's moves and widths.
    syncFromView();
    for (const Column& c : std::as_const(m_columns))
        if (c.field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return false;
    // Without columns in the model (its data closed) the field cannot be checked yet.
    if (!m_grid.AddColumn(fieldName) && m_grid.proxy()->columnCount() > 0)
        return false;
    Column c;
    c.field = fieldName;
    m_columns.append(c);
    return true;
}

int TKeptColumnsLayout::ColumnCount() const
{
    return int(m_columns.size());
}

QString TKeptColumnsLayout::ColumnField(int index) const
{
    syncFromView();
    return index >= 0 && index < m_columns.size() ? m_columns[index].field : QString();
}

int TKeptColumnsLayout::ColumnWidth(int index) const
{
    syncFromView();
    if (index < 0 || index >= m_columns.size())
        return 0;
    const int width = m_columns[index].width;
    // A width of 0 means none was set or read, so the view's default section size is reported.
    return width > 0 ? width : m_grid.view()->horizontalHeader()->defaultSectionSize();
}

void TKeptColumnsLayout::SetColumnWidth(int index, int width)
{
    syncFromView();
    if (index < 0 || index >= m_columns.size())
        return;
    // The width is kept even while the column is not shown, so project applies it once the field
    // appears.
    m_columns[index].width = width;
    if (const int k = shownIndex(index); k >= 0)
        m_grid.SetColumnWidth(k, width);
}

void TKeptColumnsLayout::SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment)
{
    if (index < 0 || index >= m_columns.size())
        return;
    Column& c = m_columns[index];
    c.caption = caption;
    c.alignment = alignment;
    c.titled = true;
    if (const int k = shownIndex(index); k >= 0)
        m_grid.SetColumnTitle(k, caption, alignment);
}

QString TKeptColumnsLayout::ColumnTitle(int index) const
{
    syncFromView();
    if (index < 0 || index >= m_columns.size())
        return {};
    const Column& c = m_columns[index];
    return c.titled ? c.caption : c.field;
}

Qt::Alignment TKeptColumnsLayout::ColumnTitleAlignment(int index) const
{
    syncFromView();
    if (index < 0 || index >= m_columns.size() || !m_columns[index].titled)
        return Qt::AlignLeft | Qt::AlignVCenter;
    return m_columns[index].alignment;
}
