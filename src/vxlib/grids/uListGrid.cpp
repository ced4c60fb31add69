/*
 * Implements the list grid over the data-aware grid, plus a footer row. TDBListGrid puts the grid
 * and a TGridFooter in one box widget. Its TTap filter passes the grid's keys and row double
 * clicks to the window's callbacks. Layout column indexes map straight onto the grid's columns,
 * while m_layoutNames keeps each field spelled as the layout gave it. The footer keeps one item
 * per lower-cased field and works its figures out lazily while painting. It caches them until its
 * data link reports changed rows, and it repaints whenever the grid's viewport paints so its cells
 * follow the columns. ShownColumns builds export columns from a kept layout and a table model.
 */
#include "uListGrid.h"

#include "uDataSetModel.h"
#include "uTableFooter.h"
#include "uVXColors.h"
#include "uVXDBGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

// A linear scan, first match wins. For TDBListGrid it returns -1 until the columns are customized,
// because ColumnCount is 0 until then.
int TListGrid::ColumnOfField(const QString& field) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (ColumnField(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Layout columns whose field the model lacks are skipped, so the result can be shorter than the
// layout.
QList<TListColumn> ShownColumns(const TKeptColumnsLayout& layout, const TDataSetModel& model)
{
    QList<TListColumn> out;
    for (int i = 0; i < layout.ColumnCount(); ++i) {
        const int c = model.columnOfField(layout.ColumnField(i));
        if (c < 0)
            continue;
        TListColumn col;
        col.field = layout.ColumnField(i);
        col.caption = layout.ColumnTitle(i);
        col.width = layout.ColumnWidth(i);
        // The header's alignment is only a fallback; a field at that model column overrides it.
        col.alignment = Qt::Alignment(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        if (const TField* f = model.fieldAt(c))
            col.alignment = f->Alignment();
        out.append(col);
    }
    return out;
}

// ---- The footer -----------------------------------------------------------------------------

// The footer's figures change with the rows (not with the cursor or rows read on).
class TGridFooter::TLink : public TDataLink {
public:
    explicit TLink(TGridFooter* footer) : m_footer(footer) {}

protected:
    void ActiveChanged() override { m_footer->Invalidate(); }
    void DataSetChanged() override { m_footer->Invalidate(); }
    void DataSetScrolled(int) override {}
    void RecordChanged(TField*) override {}
    void RowsFetched(int, int) override {}
    void LayoutChanged() override { m_footer->Invalidate(); }

private:
    TGridFooter* m_footer;
};

// The link binds to the grid's data source as it is now. The footer stays hidden until it has an
// item.
TGridFooter::TGridFooter(TVXCustomDBGrid* grid, QWidget* parent)
    : QWidget(parent)
    , m_grid(grid)
    , m_link(std::make_unique<TLink>(this))
{
    setObjectName(QStringLiteral("Footer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_link->SetDataSource(grid->DataSource());
    // The columns move as the grid repaints (scrolled, sized, moved, shown or hidden).
    grid->viewport()->installEventFilter(this);
    hide();
}

// m_grid is a guarded pointer, so if the grid went first the filter is not removed. The link is
// unbound before it is destroyed.
TGridFooter::~TGridFooter()
{
    if (m_grid)
        m_grid->viewport()->removeEventFilter(this);
    m_link->SetDataSource(nullptr);
}

// Keys are lower-cased, so a later call for the same field in any case replaces the earlier item.
// For example, SetFooterSum("Amount") and then SetFooterText("AMOUNT", "x") leaves the text.
void TGridFooter::SetFooterText(const QString& field, const QString& text)
{
    m_items.insert(field.toLower(), {fkText, text});
    itemsChanged();
}

void TGridFooter::SetFooterSum(const QString& field)
{
    m_items.insert(field.toLower(), {fkSum, {}});
    itemsChanged();
}

void TGridFooter::SetFooterCount(const QString& field)
{
    m_items.insert(field.toLower(), {fkCount, {}});
    itemsChanged();
}

void TGridFooter::itemsChanged()
{
    setVisible(!m_items.isEmpty());
    Invalidate();
}

// Lower-case names in hash order, with no column order.
QStringList TGridFooter::SumFields() const
{
    QStringList out;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
        if (it->kind == fkSum)
            out << it.key();
    return out;
}

// The figures are worked out again on the next paint, through FieldText.
void TGridFooter::Invalidate()
{
    m_figures.clear();
    update();
}

QString TGridFooter::FieldText(const QString& field) const
{
    const QString key = field.toLower();
    const auto item = m_items.constFind(key);
    if (item == m_items.constEnd())
        return {};
    if (item->kind == fkText)
        return item->text;
    if (const auto known = m_figures.constFind(key); known != m_figures.constEnd())
        return *known;
    TDataSet* ds = m_grid ? m_grid->HostDataSet() : nullptr;
    QString text;
    // Count shows "0" on a closed or missing dataset; sum shows nothing.
    if (!ds || !ds->Active()) {
        text = item->kind == fkCount ? QStringLiteral("0") : QString();
    } else if (!ds->TotalsKnown()) {
        // The figures of rows not read yet come from the background: the grid shows its first
        // screen without waiting for them, and they follow.
        if (!m_asked) {
            m_asked = true;
            QPointer<const TGridFooter> self(this);
            ds->ReadTotalsLater([self] {
                if (!self)
                    return;
                auto* footer = const_cast<TGridFooter*>(self.data());
                footer->m_asked = false;
                footer->Invalidate();
            });
        }
        // This placeholder is not cached, so the next paint asks again.
        return QStringLiteral("…");
    } else if (item->kind == fkCount) {
        text = QString::number(ds->TotalCount());
    } else {
        const TField* f = ds->FindField(field);
        // A field the dataset lacks caches an empty figure.
        text = f ? FooterTotalText(ds->TotalSum(f), f) : QString();
    }
    m_figures.insert(key, text);
    return text;
}

QSize TGridFooter::sizeHint() const
{
    // One text line plus 8 pixels of padding, so a font 13 pixels high gives 21. The width is only
    // nominal, since the layout stretches the footer.
    return {100, fontMetrics().height() + 8};
}

bool TGridFooter::eventFilter(QObject* watched, QEvent* event)
{
    // Every viewport paint (scroll, resize, moved or hidden column) repaints the footer. The event
    // still passes on to the grid.
    if (event->type() == QEvent::Paint && isVisible())
        update();
    return QWidget::eventFilter(watched, event);
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    if (!m_grid)
        return;
    QPainter p(this);
    QWidget* viewport = m_grid->viewport();
    // The columns stand where the grid's viewport shows them.
    const int left = viewport->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    p.setClipRect(QRect(left, 0, viewport->width(), height()));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(left, 0, left + viewport->width(), 0);
    const int titleRow = 0;
    for (int i = 0; i < m_grid->DataColCount(); ++i) {
        // Grid column numbers include the indicator column, so its offset is added. An empty
        // rectangle means the column is scrolled out of view.
        const QRect title = m_grid->CellRect(i + m_grid->IndicatorOffset(), titleRow);
        if (title.isEmpty())
            continue;
        const QRect cell(left + title.left(), 0, title.width() + 1, height());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        TVXColumn* column = m_grid->DataColumn(i);
        const QString field = column ? column->FieldName() : QString();
        const QString text = field.isEmpty() ? QString() : FieldText(field);
        if (text.isEmpty())
            continue;
        // Sums and counts are right-aligned and texts left-aligned, each with 3 pixels of padding.
        const bool figure = m_items.value(field.toLower()).kind != fkText;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(3, 0, -3, 0),
                   int(figure ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    }
}

// ---- The list grid --------------------------------------------------------------------------

// The grid's keys go to the window first; a double click on a row (not on a title) edits it.
class TDBListGrid::TTap : public QObject {
public:
    explicit TTap(TDBListGrid* list) : m_list(list) {}

protected:
    // A key press goes to OnKeyDown before the grid; returning true keeps it from the grid. A left
    // double click on a row below the titles is consumed; other clicks, and any click when no
    // callback is set, reach the grid.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        TVXDBGrid* grid = m_list->m_grid;
        if (watched == grid && event->type() == QEvent::KeyPress && m_list->OnKeyDown)
            return m_list->OnKeyDown(static_cast<QKeyEvent*>(event));
        if (watched == grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const QPoint at = e->position().toPoint();
            const TGridCoord cell = grid->MouseCoord(at.x(), at.y());
            // The grid's viewport receives the mouse events, so the cell is worked out from
            // viewport coordinates.
            if (e->button() == Qt::LeftButton && cell.Y >= grid->TitleOffset() && m_list->OnDblClick) {
                m_list->OnDblClick();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TDBListGrid* m_list;
};

TDBListGrid::TDBListGrid(TDataSource* source, QWidget* parent, const char* name)
    : m_box(new QWidget(parent))
    , m_grid(new TVXDBGrid(m_box))
    , m_tap(std::make_unique<TTap>(this))
{
    m_grid->setObjectName(QString::fromLatin1(name));
    // Read-only, without the indicator; marked rows light grey; lines navy; rows 20 high.
    m_grid->SetReadOnly(true);
    m_grid->SetDBOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgAlwaysShowSelection |
                         dgConfirmDelete | dgCancelOnExit | dgSelectedBar);
    m_grid->SetLineColor(clNavy);
    m_grid->SetDefaultRowHeight(20);
    m_grid->SetDataSource(source);
    // A null column, or one not in the column list, gives -1 and is dropped.
    m_grid->OnTitleClick = [this](TVXColumn* column) {
        const int index = column ? m_grid->Columns().IndexOf(column) : -1;
        if (index >= 0 && OnTitleClick)
            OnTitleClick(index);
    };
    // Created after SetDataSource, because the footer binds its link to the grid's data source in
    // its constructor.
    m_footer = new TGridFooter(m_grid, m_box);
    auto* layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    m_grid->installEventFilter(m_tap.get());
    m_grid->viewport()->installEventFilter(m_tap.get());
}

// The filters come off before m_tap is destroyed after this body.
TDBListGrid::~TDBListGrid()
{
    m_grid->removeEventFilter(m_tap.get());
    m_grid->viewport()->removeEventFilter(m_tap.get());
    // The grid lets go of the rows before the dataset goes.
    m_grid->SetDataSource(nullptr);
}

QWidget* TDBListGrid::Widget() const { return m_box; }
QWidget* TDBListGrid::FocusWidget() const { return m_grid; }

void TDBListGrid::ClearColumns()
{
    m_grid->ClearColumns();
    // Cleared together with the columns, so no entry outlives the column it names.
    m_layoutNames.clear();
}

bool TDBListGrid::AddColumn(const QString& fieldName)
{
    if (!m_grid->AddColumn(fieldName))
        return false;
    // The new column is the last one. It is recorded under the name exactly as passed, and nothing
    // is recorded when the grid refuses the field.
    m_layoutNames.insert(m_grid->Columns().Items(m_grid->ColumnCount() - 1), fieldName);
    return true;
}

QString TDBListGrid::layoutName(const TVXColumn* column) const
{
    const QString name = m_layoutNames.value(column);
    // The layout's spelling is kept only while it still names the column's field, ignoring case.
    // Adding "amount" to a field the engine calls "AMOUNT" gives "amount". A column never added
    // here has no entry and gives its own field name.
    return name.compare(column->FieldName(), Qt::CaseInsensitive) == 0 ? name : column->FieldName();
}
int TDBListGrid::ColumnCount() const
{
    // Only the layout's columns: without them the grid keeps a default column of its own.
    return m_grid->Columns().State() == TVXDBGridColumnsState::Customized ? m_grid->ColumnCount() : 0;
}
QString TDBListGrid::ColumnField(int index) const { return layoutName(m_grid->Columns().Items(index)); }

int TDBListGrid::ColumnWidth(int index) const
{
    // A column hidden by the column settings keeps its width for the layout.
    const TVXColumn* c = m_grid->Columns().Items(index);
    // A negative width marks a hidden column.
    const int w = c->Width();
    return w >= 0 ? w : c->StoredWidth();
}

void TDBListGrid::SetColumnWidth(int index, int width) { m_grid->SetColumnWidth(index, width); }

void TDBListGrid::SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment)
{
    m_grid->SetColumnTitle(index, caption, alignment);
}

QString TDBListGrid::ColumnTitle(int index) const
{
    return m_grid->Columns().Items(index)->Title()->Caption();
}

std::optional<Qt::SortOrder> TDBListGrid::SortMark(int index) const
{
    return m_grid->Columns().Items(index)->Title()->SortMark();
}

void TDBListGrid::SetSortMark(int index, std::optional<Qt::SortOrder> mark)
{
    m_grid->Columns().Items(index)->Title()->SetSortMark(mark);
}

QList<TListColumn> TDBListGrid::VisibleColumns() const
{
    QList<TListColumn> out;
    // Only columns on screen that are bound to a field. The widths are taken as they are, not as
    // stored.
    for (int i = 0; i < m_grid->DataColCount(); ++i) {
        TVXColumn* c = m_grid->DataColumn(i);
        if (!c || !c->Field())
            continue;
        out.append({layoutName(c), c->Title()->Caption(), c->Width(), c->Alignment()});
    }
    return out;
}

void TDBListGrid::SetFooterText(const QString& field, const QString& text) { m_footer->SetFooterText(field, text); }
void TDBListGrid::SetFooterSum(const QString& field) { m_footer->SetFooterSum(field); }
void TDBListGrid::SetFooterCount(const QString& field) { m_footer->SetFooterCount(field); }
QStringList TDBListGrid::FooterSumFields() const { return m_footer->SumFields(); }
QString TDBListGrid::FooterText(const QString& field) const { return m_footer->FieldText(field); }
