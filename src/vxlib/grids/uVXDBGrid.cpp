/*
 * Holds the column model of a data-aware grid and the helpers around it: per-column settings with
 * a title, the column collection, the set of marked rows, and the tree of grouped title bands. A
 * column keeps each setting as an optional override; an unset one falls back to its bound field or
 * to the host grid, reached through its collection. Every change reports to the collection, which
 * tells the host about one column or the whole layout unless an update bracket defers it. Default
 * (not stored) columns push alignment, caption, width and read-only into their field instead of
 * keeping them. Title captions split at underscores become nested bands, which are then measured
 * to fit wrapped text.
 */
#include "uVXDBGrid.h"

#include "uVXColors.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <climits>

// ---- TVXColumnTitle -------------------------------------------------------------------------

TVXColumnTitle::TVXColumnTitle(TVXColumn* column)
    : m_column(column)
{
}

// An alignment that was never set reports left, whatever the column's own alignment is.
Qt::Alignment TVXColumnTitle::Alignment() const
{
    return m_alignment.value_or(Qt::AlignLeft);
}

// Like the other setters here, it sends no report when the value is unchanged; otherwise only this
// column is laid out again.
void TVXColumnTitle::SetAlignment(Qt::Alignment value)
{
    if (m_alignment == value)
        return;
    m_alignment = value;
    m_column->Changed(false);
}

// Falls through from an explicit caption to the bound field's display label and then to the bare
// field name, so an unbound default column still has a title.
QString TVXColumnTitle::Caption() const
{
    if (m_caption)
        return *m_caption;
    if (TField* f = m_column->Field())
        return f->DisplayLabel();
    return m_column->FieldName();
}

// For a default column the value is written to the field only while the grid's link is active and
// the field resolves; otherwise it is dropped.
void TVXColumnTitle::SetCaption(const QString& value)
{
    if (!m_column->IsStored()) {
        // A default column shows its field's label: the caption goes there.
        TVXColumnsHost* grid = m_column->Grid();
        TField* field = m_column->Field();
        if (grid && grid->HostLinkActive() && field)
            field->SetDisplayLabel(value);
        return;
    }
    if (m_caption == value)
        return;
    m_caption = value;
    m_column->Changed(false);
}

void TVXColumnTitle::SetSortMark(std::optional<Qt::SortOrder> mark)
{
    if (m_sortMark == mark)
        return;
    m_sortMark = mark;
    // The title cells are laid out again from the shown captions.
    m_column->Changed(false);
}

// Appends an up or down triangle when a sort mark is set; DefaultWidth measures this shown text,
// so a sort mark can widen a default-width column.
QString TVXColumnTitle::ShownCaption() const
{
    if (!m_sortMark)
        return Caption();
    return Caption() + (*m_sortMark == Qt::AscendingOrder ? u'▲' : u'▼');
}

// An unset colour follows the grid's fixed colour, and a title outside any grid uses clBtnFace.
QColor TVXColumnTitle::Color() const
{
    if (m_color)
        return *m_color;
    if (TVXColumnsHost* grid = m_column->Grid())
        return grid->HostFixedColor();
    return clBtnFace;
}

void TVXColumnTitle::SetColor(const QColor& value)
{
    if (m_color == value)
        return;
    m_color = value;
    m_column->Changed(false);
}

// Inside a grid the title font is the grid's title font; outside one it falls back to the column's
// own font.
QFont TVXColumnTitle::DefaultFont() const
{
    if (TVXColumnsHost* grid = m_column->Grid())
        return grid->HostTitleFont();
    return m_column->Font();
}

QFont TVXColumnTitle::Font() const
{
    return m_font.value_or(DefaultFont());
}

void TVXColumnTitle::SetFont(const QFont& value)
{
    m_font = value;
    // The title font decides the title heights of every column.
    m_column->Changed(true);
}

// Copies only the settings the source has set, so a source default leaves this title's own value
// in place; the sort mark is not copied. The report covers this column only, even when a font came
// over.
void TVXColumnTitle::Assign(const TVXColumnTitle& source)
{
    if (source.m_alignment)
        m_alignment = source.m_alignment;
    if (source.m_color)
        m_color = source.m_color;
    if (source.m_caption)
        m_caption = source.m_caption;
    if (source.m_font)
        m_font = source.m_font;
    m_column->Changed(false);
}

// Clears every override, including the sort mark; the whole layout is redone only when a font had
// been set.
void TVXColumnTitle::RestoreDefaults()
{
    const bool fontChanged = m_font.has_value();
    m_alignment.reset();
    m_caption.reset();
    m_sortMark.reset();
    m_color.reset();
    m_font.reset();
    m_column->Changed(fontChanged);
}

// ---- TVXColumn ------------------------------------------------------------------------------

TVXColumn::TVXColumn(TVXDBGridColumns* collection)
    : m_collection(collection)
    , m_title(std::make_unique<TVXColumnTitle>(this))
{
}

TVXColumn::~TVXColumn() = default;

// A column outside any collection has no grid and index -1, and every default below then uses its
// own fallback.
TVXColumnsHost* TVXColumn::Grid() const
{
    return m_collection ? m_collection->Grid() : nullptr;
}

int TVXColumn::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

// The target is clamped into range, so with 5 columns SetIndex(9) goes to 4 and SetIndex(-2) to 0.
// A default column on an active link moves its field to the target field's index and returns,
// leaving the reorder to the grid's relayout; if either field is missing, it falls through to a
// plain move.
void TVXColumn::SetIndex(int value)
{
    if (!m_collection)
        return;
    value = std::clamp(value, 0, m_collection->Count() - 1);
    const int from = Index();
    if (value == from)
        return;
    TVXColumnsHost* grid = Grid();
    if (!m_stored && grid && grid->HostLinkActive()) {
        // A default column follows its field: move the field to where the target column's
        // field is; the grid's new layout puts the column there.
        TField* own = Field();
        TField* target = m_collection->Items(value)->Field();
        if (own && target) {
            own->SetIndex(target->Index());
            return;
        }
    }
    m_collection->Move(from, value);
}

QString TVXColumn::DisplayName() const
{
    return m_fieldName.isEmpty() ? QStringLiteral("TVXColumn") : m_fieldName;
}

// A binding counts as alive only if the pointer is still in the host dataset's field list and,
// when a name is kept, that field still carries the name, compared case-insensitively.
bool TVXColumn::fieldAlive() const
{
    if (!m_field)
        return false;
    TVXColumnsHost* grid = Grid();
    TDataSet* ds = grid ? grid->HostDataSet() : nullptr;
    if (!ds)
        return false;
    // A field freed with its data set may leave its address to a new field of another name.
    const auto& list = ds->FieldList();
    return std::find(list.begin(), list.end(), m_field) != list.end() &&
           (m_fieldName.isEmpty() || m_field->FieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0);
}

// Rebinding goes through SetField, which resets all overrides of a default column; a stored column
// keeps its overrides across a rebind.
TField* TVXColumn::Field()
{
    // Fields are freed when their data set closes or changes its fields: a binding that no
    // longer names a field of the grid's data set is dropped and made again by name.
    if (m_field && !fieldAlive())
        m_field = nullptr;
    if (!m_field && !m_fieldName.isEmpty()) {
        TVXColumnsHost* grid = Grid();
        if (TDataSet* ds = grid ? grid->HostDataSet() : nullptr) {
            if (TField* f = ds->FindField(m_fieldName))
                SetField(f);
        }
    }
    return m_field;
}

// Binding a field also records its name. A stored column keeps the name when unbound so it can
// rebind later. A default column forgets the name and drops all overrides whenever its field
// changes.
void TVXColumn::SetField(TField* value)
{
    if (m_field == value)
        return;
    m_field = value;
    if (value)
        m_fieldName = value->FieldName();
    if (!m_stored) {
        if (!value)
            m_fieldName.clear();
        RestoreDefaults();
    }
    Changed(false);
}

// While the host is loading, no lookup is made: the name is stored unbound and Field() resolves it
// on first use. m_field is cleared first, so SetField sees a change whenever a field is found.
void TVXColumn::SetFieldName(const QString& value)
{
    TField* field = nullptr;
    TVXColumnsHost* grid = Grid();
    if (grid && !grid->HostLoading() && !value.isEmpty()) {
        if (TDataSet* ds = grid->HostDataSet())
            field = ds->FindField(value);
    }
    m_fieldName = value;
    m_field = nullptr;
    SetField(field);
    Changed(false);
}

// ADT and array fields count as object fields; Showing hides such a column while it is expanded.
bool TVXColumn::isObjectField()
{
    TField* f = Field();
    return f && (f->DataType() == ftADT || f->DataType() == ftArray);
}

TVXColumn* TVXColumn::ParentColumn()
{
    // The library's data sets have no nested fields: no column has a parent column.
    return nullptr;
}

// Counts ancestors through ParentColumn, so the depth stays 0 while ParentColumn returns null.
int TVXColumn::Depth()
{
    int depth = 0;
    for (TVXColumn* p = ParentColumn(); p; p = p->ParentColumn())
        ++depth;
    return depth;
}

// A column shows only if it is visible, is not an expanded object field, and every ancestor is
// expanded.
bool TVXColumn::Showing()
{
    if (isObjectField() && m_expanded)
        return false;
    if (!Visible())
        return false;
    for (TVXColumn* p = ParentColumn(); p; p = p->ParentColumn())
        if (!p->Expanded())
            return false;
    return true;
}

bool TVXColumn::Visible() const
{
    if (!m_visible)
        return false;
    for (TVXColumn* p = const_cast<TVXColumn*>(this)->ParentColumn(); p; p = p->ParentColumn())
        if (!p->m_visible)
            return false;
    return true;
}

// Visibility and expansion change which columns take part in the layout, so they redo every column
// rather than just this one.
void TVXColumn::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    Changed(true);
}

void TVXColumn::SetExpanded(bool value)
{
    if (value == m_expanded)
        return;
    m_expanded = value;
    Changed(true);
}

QFont TVXColumn::DefaultFont() const
{
    if (TVXColumnsHost* grid = Grid())
        return grid->HostFont();
    return QFont();
}

// The font falls back from the column's own font to the grid's font, and then to a default QFont.
QFont TVXColumn::Font() const
{
    return m_font.value_or(DefaultFont());
}

void TVXColumn::SetFont(const QFont& value)
{
    m_font = value;
    Changed(false);
}

// The field's alignment stands in for an unset override; the const Alignment casts const away only
// because Field() may rebind.
Qt::Alignment TVXColumn::DefaultAlignment()
{
    if (TField* f = Field())
        return f->Alignment();
    return Qt::AlignLeft;
}

Qt::Alignment TVXColumn::Alignment() const
{
    if (m_alignment)
        return *m_alignment;
    return const_cast<TVXColumn*>(this)->DefaultAlignment();
}

// A default column keeps no alignment of its own: with an active link the value goes to the field,
// otherwise it is ignored. A stored column keeps it as an override.
void TVXColumn::SetAlignment(Qt::Alignment value)
{
    if (!m_stored) {
        TVXColumnsHost* grid = Grid();
        if (grid && grid->HostLinkActive())
            if (TField* f = Field())
                f->SetAlignment(value);
        return;
    }
    if (m_alignment == value)
        return;
    m_alignment = value;
    Changed(false);
}

QColor TVXColumn::DefaultColor() const
{
    if (TVXColumnsHost* grid = Grid())
        return grid->HostColor();
    return clWindow;
}

QColor TVXColumn::Color() const
{
    return m_color.value_or(DefaultColor());
}

void TVXColumn::SetColor(const QColor& value)
{
    if (m_color == value)
        return;
    m_color = value;
    Changed(false);
}

// Unset IME settings defer to the grid, then to imDontCare and an empty name.
TImeMode TVXColumn::ImeMode() const
{
    if (m_imeMode)
        return *m_imeMode;
    if (TVXColumnsHost* grid = Grid())
        return grid->HostImeMode();
    return imDontCare;
}

void TVXColumn::SetImeMode(TImeMode value)
{
    if (m_imeMode == value)
        return;
    m_imeMode = value;
    Changed(false);
}

QString TVXColumn::ImeName() const
{
    if (m_imeName)
        return *m_imeName;
    if (TVXColumnsHost* grid = Grid())
        return grid->HostImeName();
    return {};
}

void TVXColumn::SetImeName(const QString& value)
{
    if (m_imeName == value)
        return;
    m_imeName = value;
    Changed(false);
}

// Created empty on first access; the reference stays valid until RestoreDefaults or Assign
// replaces the list.
QStringList& TVXColumn::PickList()
{
    if (!m_pickList)
        m_pickList = std::make_unique<QStringList>();
    return *m_pickList;
}

// A column is read-only by default when either the grid or the bound field is read-only.
bool TVXColumn::DefaultReadOnly()
{
    TVXColumnsHost* grid = Grid();
    TField* f = Field();
    return (grid && grid->HostReadOnly()) || (f && f->ReadOnly());
}

bool TVXColumn::ReadOnly() const
{
    if (m_readOnly)
        return *m_readOnly;
    return const_cast<TVXColumn*>(this)->DefaultReadOnly();
}

// Follows the same split as SetAlignment: default columns write through to the field, and stored
// columns keep an override.
void TVXColumn::SetReadOnly(bool value)
{
    TVXColumnsHost* grid = Grid();
    if (!m_stored) {
        if (grid && grid->HostLinkActive())
            if (TField* f = Field())
                f->SetReadOnly(value);
        return;
    }
    if (m_readOnly == value)
        return;
    m_readOnly = value;
    Changed(false);
}

// Without a grid the width is 64, and without a field it is the grid's default column width.
// Otherwise it is DisplayWidth digit widths plus 4, widened to the shown caption plus 4 when
// titles show. For example, a '0' of 7 pixels and a DisplayWidth of 10 give 74.
int TVXColumn::DefaultWidth()
{
    TVXColumnsHost* grid = Grid();
    if (!grid)
        return 64;
    TField* f = Field();
    if (!f)
        return grid->HostDefaultColWidth();
    const QFontMetrics fm(Font());
    int width = fm.horizontalAdvance(u'0') * f->DisplayWidth() + 4;
    if (grid->HostShowsTitles()) {
        const QFontMetrics tm(m_title->Font());
        width = std::max(width, tm.horizontalAdvance(m_title->ShownCaption()) + 4);
    }
    return width;
}

// A column that is not shown reports -1, which SetWidth treats as no change.
int TVXColumn::Width() const
{
    auto* self = const_cast<TVXColumn*>(this);
    if (!self->Showing())
        return -1;
    if (m_width)
        return *m_width;
    return self->DefaultWidth();
}

// For a default column the width is first turned back into characters for the field: with
// averageCharWidth 7, 64 pixels give (64 + 3 − 3) / 7 = 9. When the grid takes its layout from the
// dataset and no explicit width is held, nothing is stored, so the column keeps following the
// field.
void TVXColumn::SetWidth(int value)
{
    TVXColumnsHost* grid = Grid();
    if (!m_stored && grid) {
        TField* f = Field();
        if (f && grid->HostUpdatesFieldWidths() && value > 0) {
            // The field keeps the width in characters of the column font.
            const QFontMetrics fm(Font());
            const int avg = std::max(1, fm.averageCharWidth());
            f->SetDisplayWidth((value + avg / 2 - 3) / avg);
        }
        if (grid->HostLayoutFromDataSet() && !m_width)
            return;
    }
    if (value == -1)
        return;
    // Setting the width that DefaultWidth already gives leaves it unset, so the column still
    // follows later font or field changes.
    if (!m_width && value == DefaultWidth())
        return;
    if (m_width == value)
        return;
    m_width = value;
    Changed(false);
}

// Choosing the ellipsis style with no glyph yet picks a built-in glyph by field type: the calendar
// for date-time and timestamp, the page for memos, and the dots otherwise. Without a field, no
// glyph is set.
void TVXColumn::SetButtonStyle(TVXColumnButtonStyle value)
{
    if (value == m_buttonStyle)
        return;
    m_buttonStyle = value;
    if (value == cbsEllipsis && m_glyph.isNull()) {
        if (TField* f = Field()) {
            QString name = QStringLiteral("VXBUTTONBMP");
            if (f->DataType() == ftDateTime || f->DataType() == ftTimeStamp)
                name = QStringLiteral("VXDATEBMP");
            else if (f->DataType() == ftMemo || f->DataType() == ftFmtMemo)
                name = QStringLiteral("VXMEMOBMP");
            m_glyph = VXResourceBitmap(name);
        }
    }
    Changed(false);
}

void TVXColumn::SetGlyph(const QImage& value)
{
    m_glyph = value;
    Changed(false);
}

void TVXColumn::SetTabStop(bool value)
{
    if (value == m_tabStop)
        return;
    m_tabStop = value;
    Changed(false);
}

// insertNew calls this after construction and installs the result as the column's title.
std::unique_ptr<TVXColumnTitle> TVXColumn::CreateTitle()
{
    return std::make_unique<TVXColumnTitle>(this);
}

// true reports a whole-layout change through Update(nullptr); false reports only this column.
void TVXColumn::Changed(bool allColumns)
{
    if (m_collection)
        m_collection->Update(allColumns ? nullptr : this);
}

// Every override goes, the button style returns to cbsAuto and the pick list is dropped.
// Visibility, expansion, glyph, tab stop and drop-down rows are kept.
void TVXColumn::RestoreDefaults()
{
    const bool fontAssigned = m_font.has_value();
    m_title->RestoreDefaults();
    m_color.reset();
    m_width.reset();
    m_font.reset();
    m_alignment.reset();
    m_readOnly.reset();
    m_imeMode.reset();
    m_imeName.reset();
    m_pickList.reset();
    m_buttonStyle = cbsAuto;
    Changed(fontAssigned);
}

// The copy runs inside an update bracket, so RestoreDefaults, the title copy and the final
// Changed(true) produce one layout update. The field pointer is not copied: this column rebinds by
// name in its own grid on its next Field() call. The pick list is deep-copied, while the popup
// menu pointer is shared.
void TVXColumn::Assign(const TVXColumn& source)
{
    if (&source == this)
        return;
    if (m_collection)
        m_collection->BeginUpdate();
    RestoreDefaults();
    m_fieldName = source.m_fieldName;
    m_field = nullptr;
    if (source.m_color)
        m_color = source.m_color;
    if (source.m_width)
        m_width = source.m_width;
    if (source.m_font)
        m_font = source.m_font;
    if (source.m_imeMode)
        m_imeMode = source.m_imeMode;
    if (source.m_imeName)
        m_imeName = source.m_imeName;
    if (source.m_alignment)
        m_alignment = source.m_alignment;
    if (source.m_readOnly)
        m_readOnly = source.m_readOnly;
    m_title->Assign(*source.m_title);
    m_dropDownRows = source.m_dropDownRows;
    m_buttonStyle = source.m_buttonStyle;
    if (source.m_pickList)
        m_pickList = std::make_unique<QStringList>(*source.m_pickList);
    m_popupMenu = source.m_popupMenu;
    m_visible = source.m_visible;
    m_expanded = source.m_expanded;
    m_glyph = source.m_glyph;
    m_fixedColumns = source.m_fixedColumns;
    m_imeControl = source.m_imeControl;
    m_tabStop = source.m_tabStop;
    Changed(true);
    if (m_collection)
        m_collection->EndUpdate();
}

// ---- TVXDBGridColumns -----------------------------------------------------------------------

TVXDBGridColumns::TVXDBGridColumns(TVXColumnsHost* grid)
    : m_grid(grid)
{
}

// The collection owns its columns through raw pointers and deletes them here, as well as in
// Delete, Clear and RebuildColumns.
TVXDBGridColumns::~TVXDBGridColumns()
{
    for (TVXColumn* c : m_items)
        delete c;
}

// The stored flag is unused here; insertNew sets m_stored after creation.
TVXColumn* TVXDBGridColumns::CreateColumn(bool stored)
{
    (void)stored;
    return new TVXColumn(this);
}

// The new column is reported as a whole-layout change before the grid's layout resumes; inside an
// update bracket that report is deferred.
TVXColumn* TVXDBGridColumns::insertNew(bool stored)
{
    // Creating a column inside a grid holds the grid's layout until it is complete.
    if (m_grid)
        m_grid->HostBeginLayout();
    TVXColumn* c = CreateColumn(stored);
    c->m_title = c->CreateTitle();
    c->m_stored = stored;
    m_items.push_back(c);
    Update(nullptr);
    if (m_grid)
        m_grid->HostEndLayout();
    return c;
}

TVXColumn* TVXDBGridColumns::Add()
{
    return insertNew(true);
}

TVXColumn* TVXDBGridColumns::AddDefault()
{
    return insertNew(false);
}

// index must be in range; at() throws std::out_of_range before anything is removed.
void TVXDBGridColumns::Delete(int index)
{
    TVXColumn* c = m_items.at(size_t(index));
    m_items.erase(m_items.begin() + index);
    delete c;
    Update(nullptr);
}

void TVXDBGridColumns::Clear()
{
    if (m_items.empty())
        return;
    BeginUpdate();
    for (TVXColumn* c : m_items)
        delete c;
    m_items.clear();
    Update(nullptr);
    EndUpdate();
}

int TVXDBGridColumns::IndexOf(const TVXColumn* column) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), column);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

// Out-of-range or equal positions are ignored. The column is removed first and then inserted at to
// in the shortened list, so moving 0 to 2 in A B C D gives B C A D.
void TVXDBGridColumns::Move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count())
        return;
    TVXColumn* c = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, c);
    Update(nullptr);
}

// Only the first column is checked: an empty collection, or one whose first column is a default
// column, reads as Default.
TVXDBGridColumnsState TVXDBGridColumns::State() const
{
    if (m_items.empty() || !m_items.front()->IsStored())
        return TVXDBGridColumnsState::Default;
    return TVXDBGridColumnsState::Customized;
}

// Switching to Default empties the collection, and switching to Customized makes one stored column
// per dataset field.
void TVXDBGridColumns::SetState(TVXDBGridColumnsState state)
{
    if (state == State())
        return;
    if (state == TVXDBGridColumnsState::Default)
        Clear();
    else
        RebuildColumns();
}

// Both the grid layout and the collection's reports are held while all columns are replaced, so
// the many Add and SetFieldName reports collapse into one update.
void TVXDBGridColumns::RebuildColumns()
{
    if (m_grid)
        m_grid->HostBeginLayout();
    BeginUpdate();
    for (TVXColumn* c : m_items)
        delete c;
    m_items.clear();
    if (TDataSet* ds = m_grid ? m_grid->HostDataSet() : nullptr) {
        for (TField* f : ds->FieldList())
            Add()->SetFieldName(f->FieldName());
    }
    Update(nullptr);
    EndUpdate();
    if (m_grid)
        m_grid->HostEndLayout();
}

// Only the outermost EndUpdate sends the deferred update, and it always goes as a whole-layout
// change, even if only one column changed. An EndUpdate at count 0 does nothing.
void TVXDBGridColumns::EndUpdate()
{
    if (m_updateCount > 0 && --m_updateCount == 0 && m_pendingUpdate) {
        m_pendingUpdate = false;
        Update(nullptr);
    }
}

void TVXDBGridColumns::Update(TVXColumn* item)
{
    if (m_updateCount > 0) {
        m_pendingUpdate = true;
        return;
    }
    if (!m_grid)
        return;
    if (item)
        m_grid->HostColumnChanged(item);
    else
        m_grid->HostLayoutChanged();
}

// ---- TBookmarkList --------------------------------------------------------------------------

TBookmarkList::TBookmarkList(TVXColumnsHost* grid)
    : m_grid(grid)
{
}

// Any change to the marks drops the Find cache and repaints the grid.
void TBookmarkList::changed()
{
    m_cacheValid = false;
    if (m_grid)
        m_grid->HostInvalidate();
}

void TBookmarkList::Clear()
{
    if (m_list.empty() && !m_all)
        return;
    m_list.clear();
    m_all = false;
    changed();
}

// Switches to inverted mode: with m_all set and the list emptied, m_list from now on holds the
// unmarked exceptions.
void TBookmarkList::SelectAllRecords()
{
    m_list.clear();
    m_all = true;
    changed();
}

// In inverted mode the count is the dataset's total minus the exceptions, never below 0, and 0
// when the dataset is closed; 100 records with 3 unmarked give 97.
int TBookmarkList::Count() const
{
    if (!m_all)
        return int(m_list.size());
    TDataSet* ds = m_grid ? m_grid->HostDataSet() : nullptr;
    return ds && ds->Active() ? std::max(0, ds->TotalCount() - int(m_list.size())) : 0;
}

// Find says whether the bookmark is listed; in inverted mode a listed bookmark is unmarked, hence
// the comparison with m_all.
bool TBookmarkList::Marked(TBookmark bookmark) const
{
    if (bookmark == NullBookmark)
        return false;
    int index = 0;
    return Find(bookmark, index) != m_all;
}

// Marks are collected before Clear because Marked reads the list. In inverted mode every row is
// fetched and each marked one is collected. Deletion runs in reverse list order with controls
// disabled, and an exception re-enables them before it propagates.
void TBookmarkList::Delete()
{
    TDataSet* ds = m_grid->HostDataSet();
    if (!ds || !Any())
        return;
    // Each mark names its record by bookmark, whatever the order the data set shows now; a
    // record already gone is skipped.
    std::vector<TBookmark> marks = m_list;
    if (m_all) {
        marks.clear();
        ds->FetchAll();
        for (int row = 0; row < ds->RowCount(); ++row)
            if (const TBookmark bm = ds->RowBookmark(row); Marked(bm))
                marks.push_back(bm);
    }
    Clear();
    ds->DisableControls();
    try {
        for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
            if (!ds->BookmarkValid(*it))
                continue;
            ds->GotoBookmark(*it);
            ds->Delete();
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

// Throws EDatabaseError when the link is inactive or no dataset is bound, so CurrentRowSelected
// and SetCurrentRowSelected throw too.
TBookmark TBookmarkList::CurrentRow() const
{
    TDataSet* ds = m_grid ? m_grid->HostDataSet() : nullptr;
    if (!m_linkActive || !ds)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return ds->GetBookmark();
}

// Without a dataset, bookmarks order by value; otherwise the dataset's order decides, and Find
// relies on that order.
int TBookmarkList::Compare(TBookmark a, TBookmark b) const
{
    if (a == b)
        return 0;
    TDataSet* ds = m_grid ? m_grid->HostDataSet() : nullptr;
    if (!ds)
        return a < b ? -1 : 1;
    return ds->CompareBookmarks(a, b);
}

// A binary search for the lower bound in m_list, which must be sorted by Compare. On a match lo =
// mid keeps the equal entry, so index ends on it; without a match index is the insertion point.
// Looking up 25 in 10 20 30 ends with lo = 2 and false. The last result is cached until the list
// changes.
bool TBookmarkList::Find(TBookmark bookmark, int& index) const
{
    if (m_cacheValid && bookmark == m_cacheBookmark) {
        index = m_cacheIndex;
        return m_cacheFound;
    }
    int lo = 0;
    int hi = int(m_list.size()) - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(m_list[size_t(mid)], bookmark);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                lo = mid;
            }
        }
    }
    index = lo;
    m_cacheValid = true;
    m_cacheBookmark = bookmark;
    m_cacheIndex = index;
    m_cacheFound = found;
    return found;
}

bool TBookmarkList::CurrentRowSelected() const
{
    return Marked(CurrentRow());
}

void TBookmarkList::SetCurrentRowSelected(bool value)
{
    SetRowSelected(CurrentRow(), value);
}

void TBookmarkList::Assign(std::vector<TBookmark> bookmarks)
{
    m_list = std::move(bookmarks);
    m_all = false;
    changed();
}

// Orders the marks by the row each record shows at now. Records not shown get the key 2^40 plus
// their value, so they sort after every shown row and among themselves by value. The sort is
// skipped when the keys are already ascending. A reorder invalidates the Find cache but does not
// repaint.
void TBookmarkList::Resort()
{
    TDataSet* ds = m_grid ? m_grid->HostDataSet() : nullptr;
    if (!ds || m_list.size() < 2)
        return;
    // Each mark's row is looked up once; marks of records not shown go last, by value.
    constexpr qint64 notShown = qint64(1) << 40;
    std::vector<std::pair<qint64, TBookmark>> keyed;
    keyed.reserve(m_list.size());
    for (TBookmark bm : m_list) {
        const int row = ds->BookmarkRow(bm);
        keyed.emplace_back(row >= 0 ? qint64(row) : notShown + bm, bm);
    }
    if (std::is_sorted(keyed.begin(), keyed.end()))
        return;
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < keyed.size(); ++i)
        m_list[i] = keyed[i].second;
    m_cacheValid = false;
}

// Otherwise the bookmark is inserted at Find's position, which keeps the list sorted, or erased
// from it; either way the grid is repainted.
void TBookmarkList::SetRowSelected(TBookmark bm, bool value)
{
    if (bm == NullBookmark)
        return;
    int index = 0;
    const bool found = Find(bm, index);
    // With every record marked the list holds the unmarked ones.
    if (found == (value != m_all))
        return;
    if (!found)
        m_list.insert(m_list.begin() + index, bm);
    else
        m_list.erase(m_list.begin() + index);
    changed();
}

// Losing the link clears all marks; setting it again keeps whatever marks exist.
void TBookmarkList::SetLinkActive(bool value)
{
    if (!value && m_linkActive)
        Clear();
    m_linkActive = value;
}

// ---- Title tree -----------------------------------------------------------------------------

EHeadTreeError::EHeadTreeError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

THeadTreeNode::THeadTreeNode(const QString& text, int width, int height)
    : Text(text)
    , Width(width)
    , Height(height)
{
}

THeadTreeNode::~THeadTreeNode() = default;

// A linear search by pointer among the host's children; a root has index -1.
int THeadTreeNode::indexInHost() const
{
    if (!m_host)
        return -1;
    const auto& siblings = m_host->m_children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

// Returns the following sibling, wrapping from the last back to the first; a root has no siblings
// and returns itself.
THeadTreeNode* THeadTreeNode::Next() const
{
    if (!m_host)
        return const_cast<THeadTreeNode*>(this);
    const auto& siblings = m_host->m_children;
    const int i = indexInHost();
    return siblings[size_t(i + 1) % siblings.size()].get();
}

bool THeadTreeNode::Contains(const THeadTreeNode* node) const
{
    if (node == this)
        return true;
    for (const auto& c : m_children)
        if (c->Contains(node))
            return true;
    return false;
}

// anchor must lie in this node's subtree, else EHeadTreeError is thrown; the new node is appended
// as anchor's last child and is owned by it.
THeadTreeNode* THeadTreeNode::AddChild(THeadTreeNode* anchor, const QString& text, int width, int height)
{
    if (!anchor || !Contains(anchor))
        throw EHeadTreeError(QStringLiteral("Node not in Tree"));
    auto node = std::make_unique<THeadTreeNode>(text, width, height);
    node->m_host = anchor;
    anchor->m_children.push_back(std::move(node));
    return anchor->m_children.back().get();
}

// Inserts the new node right after anchor under anchor's host; a root anchor has no host and
// throws.
THeadTreeNode* THeadTreeNode::AddSibling(THeadTreeNode* anchor, const QString& text, int width, int height)
{
    if (!anchor || !Contains(anchor) || !anchor->m_host)
        throw EHeadTreeError((anchor ? anchor->Text : QString()) + QStringLiteral("结点不存在"));
    auto node = std::make_unique<THeadTreeNode>(text, width, height);
    THeadTreeNode* host = anchor->m_host;
    node->m_host = host;
    const int at = anchor->indexInHost() + 1;
    host->m_children.insert(host->m_children.begin() + at, std::move(node));
    return host->m_children[size_t(at)].get();
}

void THeadTreeNode::ClearChildren()
{
    m_children.clear();
}

// Moves the siblings first through last into a new band node that takes their place under their
// host. Each moved node loses the band height from its own height. The band's width is the
// children's widths plus one pixel per gap, so 50 and 60 give 111. last must share first's host
// and not come before it, else EHeadTreeError is thrown.
THeadTreeNode* THeadTreeNode::Group(THeadTreeNode* first, THeadTreeNode* last, int height, const QString& text)
{
    if (!first || !Contains(first) || !first->m_host)
        throw EHeadTreeError(QStringLiteral("Node not in Tree"));
    THeadTreeNode* host = first->m_host;
    const int from = first->indexInHost();
    const int to = last && last->m_host == host ? last->indexInHost() : -1;
    if (to < from)
        throw EHeadTreeError((last ? last->Text : QString()) + QStringLiteral("结点没找到"));

    auto group = std::make_unique<THeadTreeNode>(text, 0, height);
    group->m_host = host;
    int width = 0;
    for (int i = from; i <= to; ++i) {
        std::unique_ptr<THeadTreeNode>& moved = host->m_children[size_t(i)];
        moved->m_host = group.get();
        moved->Height -= height;
        width += moved->Width + 1;
        group->m_children.push_back(std::move(moved));
    }
    group->Width = width - 1;
    auto& siblings = host->m_children;
    siblings.erase(siblings.begin() + from, siblings.begin() + to + 1);
    siblings.insert(siblings.begin() + from, std::move(group));
    return siblings[size_t(from)].get();
}

namespace {
QString FirstWord(const QString& text)
{
    const qsizetype pos = text.indexOf(u'_');
    return pos < 0 ? text : text.left(pos);
}
} // namespace

// Each caption becomes a leaf under root. While any leaf's text holds an underscore, the run of
// adjacent siblings sharing its first word becomes a band named by that word, and the word is cut
// from their texts. "Price_Buy", "Price_Sell", "Qty" give a band "Price" over "Buy" and "Sell",
// then "Qty". "A_B_C" nests one level per pass, and each pass rescans from the first leaf.
std::vector<THeadTreeNode*> BuildTitleTree(THeadTreeNode& root, const QList<TTitleCaption>& captions, int titleHeight)
{
    root.ClearChildren();
    std::vector<THeadTreeNode*> leaves;
    leaves.reserve(size_t(captions.size()));
    for (const TTitleCaption& c : captions)
        leaves.push_back(root.AddChild(&root, c.Caption, c.Width, titleHeight));

    const int n = int(leaves.size());
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < n && !changed; ++i) {
            const QString text = leaves[size_t(i)]->Text;
            const qsizetype pos = text.indexOf(u'_');
            if (pos < 0)
                continue;
            const QString prefix = text.left(pos);
            THeadTreeNode* host = leaves[size_t(i)]->Host();
            // The run of neighbours with the same first word; it ends at a leaf that sits
            // under another band, since only siblings can be grouped.
            int last = i;
            while (last + 1 < n && FirstWord(leaves[size_t(last + 1)]->Text) == prefix
                   && leaves[size_t(last + 1)]->Host() == host)
                ++last;
            for (int k = i; k <= last; ++k) {
                THeadTreeNode* leaf = leaves[size_t(k)];
                leaf->Text = leaf->Text.mid(prefix.length() + 1);
            }
            root.Group(leaves[size_t(i)], leaves[size_t(last)], 20, prefix);
            changed = true;
        }
    }
    return leaves;
}

// Only visible columns get leaves, and each leaf is paired with its column by position; a visible
// column that is not showing contributes a width of -1.
std::vector<TTitleLeaf> BuildTitleTree(THeadTreeNode& root, TVXDBGridColumns& columns, int titleHeight)
{
    QList<TTitleCaption> captions;
    std::vector<TVXColumn*> shown;
    for (TVXColumn* c : columns) {
        if (!c->Visible())
            continue;
        captions.append({c->Title()->ShownCaption(), c->Width()});
        shown.push_back(c);
    }
    const std::vector<THeadTreeNode*> nodes = BuildTitleTree(root, captions, titleHeight);
    std::vector<TTitleLeaf> leaves;
    for (size_t i = 0; i < nodes.size(); ++i)
        leaves.push_back({nodes[i], shown[i]});
    return leaves;
}

namespace {
// Works post-order: a node's height is the tallest of its children's subtree heights plus their
// wrapped text height plus 5 pixels, with text wrapped to the child's width less 4. A band over
// two leaves with 14-pixel text measures 19; at the root this gives 19 + 19 = 38, so the band
// keeps 19 and a plain leaf beside it stretches to 38.
int MeasureNode(THeadTreeNode& node, const TTitleTextHeight& textHeight)
{
    std::vector<int> subtree;
    int height = 0;
    for (const auto& c : node.Children()) {
        const int sub = c->ChildCount() > 0 ? MeasureNode(*c, textHeight) : 0;
        subtree.push_back(sub);
        const int text = textHeight(c->Text, std::max(1, c->Width - 4));
        height = std::max(height, sub + (text > 0 ? text + 5 : 0));
    }
    node.Height = height;
    // Every child reaches down to the bottom of the title; a band keeps only its own part.
    for (size_t i = 0; i < node.Children().size(); ++i)
        node.Children()[i]->Height = height - subtree[i];
    return height;
}
} // namespace

int MeasureTitleTree(THeadTreeNode& root, const TTitleTextHeight& textHeight)
{
    return MeasureNode(root, textHeight) - 1;
}

// Measures wrapped text in the title font; an empty text takes no height, so a band without a
// caption adds only its children's height.
int MeasureTitleTree(THeadTreeNode& root, const QFont& titleFont)
{
    const QFontMetrics fm(titleFont);
    return MeasureTitleTree(root, [&fm](const QString& text, int width) {
        if (text.isEmpty())
            return 0;
        return fm.boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap, text).height();
    });
}

// ---- Resources ------------------------------------------------------------------------------

QImage VXResourceBitmap(const QString& name)
{
    // Draws 12×12 glyphs on a transparent image, and any unknown name gets the three dots; the
    // name is stored on the image under the text key "resource".
    QImage img(12, 12, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(clBlack);
    if (name == QLatin1String("VXDATEBMP")) {
        // A small calendar sheet.
        p.fillRect(QRect(1, 2, 10, 9), clWhite);
        p.drawRect(QRect(1, 2, 9, 8));
        p.fillRect(QRect(1, 2, 10, 3), clRed);
        for (int y = 6; y <= 8; y += 2)
            for (int x = 3; x <= 8; x += 2)
                p.drawPoint(x, y);
    } else if (name == QLatin1String("VXMEMOBMP")) {
        // A page with lines of text.
        p.fillRect(QRect(2, 1, 8, 10), clWhite);
        p.drawRect(QRect(2, 1, 7, 9));
        for (int y = 3; y <= 8; y += 2)
            p.drawLine(4, y, 7, y);
    } else {
        // Three dots.
        for (int x = 2; x <= 10; x += 4)
            p.fillRect(QRect(x - 1, 7, 2, 2), clBlack);
    }
    p.end();
    img.setText(QStringLiteral("resource"), name);
    return img;
}
