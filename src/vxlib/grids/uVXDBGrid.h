#pragma once

// The column model of the library's data-aware grid: columns and their titles, the column
// collection in its default and customised states, the list of marked rows, and the title tree
// that turns captions containing "_" into titles of several levels.

#include "uDataSet.h"
#include "uLayoutGrid.h"
#include "uVXDocument.h"
#include "uVXEventTypes.h"
#include "uVXGrids.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

class TVXColumn;
class TVXColumnTitle;
class TVXDBGridColumns;

// A data cell of a grid without customised columns has been drawn.
using TDrawDataCellEvent =
    std::function<void(QObject* sender, const QRect& rect, TField* field, TSWGridDrawState state)>;

// What the columns, their collection and the list of marked rows ask of the grid that owns
// them. The data-aware grid implements it.
class TVXColumnsHost {
public:
    virtual ~TVXColumnsHost() = default;

    // The data set of the grid's data source, or null.
    virtual TDataSet* HostDataSet() const = 0;
    // The grid's data link is active.
    virtual bool HostLinkActive() const = 0;
    virtual QColor HostColor() const = 0;
    virtual QColor HostFixedColor() const = 0;
    virtual QFont HostFont() const = 0;
    virtual QFont HostTitleFont() const = 0;
    virtual int HostDefaultColWidth() const = 0;
    virtual bool HostReadOnly() const = 0;
    virtual TImeMode HostImeMode() const = 0;
    virtual QString HostImeName() const = 0;
    // The grid shows titles.
    virtual bool HostShowsTitles() const = 0;
    // The grid is being loaded (columns bind their fields later).
    virtual bool HostLoading() const { return false; }
    // Width changes of default columns are written to the fields' display widths.
    virtual bool HostUpdatesFieldWidths() const { return false; }
    // The current layout was made from the data set's fields.
    virtual bool HostLayoutFromDataSet() const { return false; }
    // One column changed (its width, colours, font...): show the change.
    virtual void HostColumnChanged(TVXColumn* column) = 0;
    // Something that concerns all columns changed (visibility, order, count): lay out again.
    virtual void HostLayoutChanged() = 0;
    // The layout lock: the layout runs when the last lock goes.
    virtual void HostBeginLayout() {}
    virtual void HostEndLayout() {}
    // Repaint the grid (the row marks changed).
    virtual void HostInvalidate() = 0;
};

// The title of one column.
class TVXColumnTitle {
public:
    explicit TVXColumnTitle(TVXColumn* column);
    virtual ~TVXColumnTitle() = default;

    TVXColumn* Column() const { return m_column; }

    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment value);
    // The caption; by default the field's display label, or the column's field name without a
    // field. A "_" in it builds a title of several levels.
    QString Caption() const;
    virtual void SetCaption(const QString& value);
    QColor Color() const;
    void SetColor(const QColor& value);
    QFont Font() const;
    void SetFont(const QFont& value);
    // The sort mark the title cell shows after the caption ("▲" ascending, "▼" descending;
    // none by default): it belongs to the title's drawing only. The caption, which the
    // exports, the dialogs, the prints and the layout read, never carries it.
    std::optional<Qt::SortOrder> SortMark() const { return m_sortMark; }
    void SetSortMark(std::optional<Qt::SortOrder> mark);
    // What the title cell shows: the caption, then the sort mark.
    QString ShownCaption() const;

    bool IsAlignmentAssigned() const { return m_alignment.has_value(); }
    bool IsCaptionAssigned() const { return m_caption.has_value(); }
    bool IsColorAssigned() const { return m_color.has_value(); }
    bool IsFontAssigned() const { return m_font.has_value(); }

    virtual void Assign(const TVXColumnTitle& source);
    virtual void RestoreDefaults();
    QFont DefaultFont() const;

private:
    TVXColumn* m_column;
    std::optional<Qt::Alignment> m_alignment;
    std::optional<QString> m_caption;
    std::optional<QColor> m_color;
    std::optional<QFont> m_font;
    std::optional<Qt::SortOrder> m_sortMark;
};

// One column of the data-aware grid. A property that was never assigned reads its default,
// which follows the bound field and the grid.
class TVXColumn {
public:
    explicit TVXColumn(TVXDBGridColumns* collection);
    virtual ~TVXColumn();
    TVXColumn(const TVXColumn&) = delete;
    TVXColumn& operator=(const TVXColumn&) = delete;

    TVXDBGridColumns* Collection() const { return m_collection; }
    // The grid that owns the collection, or null.
    TVXColumnsHost* Grid() const;
    int Index() const;
    virtual void SetIndex(int value);
    // The field name, or the class name for a column without one.
    QString DisplayName() const;

    Qt::Alignment Alignment() const;
    virtual void SetAlignment(Qt::Alignment value);
    TVXColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TVXColumnButtonStyle value);
    QColor Color() const;
    void SetColor(const QColor& value);
    unsigned DropDownRows() const { return m_dropDownRows; }
    void SetDropDownRows(unsigned value) { m_dropDownRows = value; }
    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool value);
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& value);
    QFont Font() const;
    void SetFont(const QFont& value);
    TImeMode ImeMode() const;
    virtual void SetImeMode(TImeMode value);
    QString ImeName() const;
    virtual void SetImeName(const QString& value);
    // The values of the drop-down list (made on first use).
    QStringList& PickList();
    bool HasPickList() const { return m_pickList != nullptr; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* value) { m_popupMenu = value; }
    bool ReadOnly() const;
    virtual void SetReadOnly(bool value);
    TVXColumnTitle* Title() const { return m_title.get(); }
    // Width in pixels; -1 while the column is not showing.
    int Width() const;
    // The width set for the column, also while it is not showing; 0 when none was set.
    int StoredWidth() const { return m_width.value_or(0); }
    virtual void SetWidth(int value);
    // False also when a parent column is hidden.
    bool Visible() const;
    void SetVisible(bool value);
    const QImage& Glyph() const { return m_glyph; }
    void SetGlyph(const QImage& value);
    bool FixedColumns() const { return m_fixedColumns; }
    void SetFixedColumns(bool value) { m_fixedColumns = value; }
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool value);
    bool IMEControl() const { return m_imeControl; }
    void SetIMEControl(bool value) { m_imeControl = value; }

    // The bound field, looked up by name (without regard to case) on first need.
    TField* Field();
    // Lets go of the bound field (the data set's fields are made anew); it is looked up again.
    void ReleaseField() { m_field = nullptr; }
    virtual void SetField(TField* value);
    // Made by a form, a program or Add (true), or a default column of the grid's layout.
    bool IsStored() const { return m_stored; }
    void SetIsStored(bool value) { m_stored = value; }
    // The column of the parent object field, the number of such parents, and whether the
    // column shows (visible, not an expanded object column, every parent expanded).
    TVXColumn* ParentColumn();
    int Depth();
    bool Showing();
    int DefaultWidth();

    bool IsColorAssigned() const { return m_color.has_value(); }
    bool IsWidthAssigned() const { return m_width.has_value(); }
    bool IsFontAssigned() const { return m_font.has_value(); }
    bool IsAlignmentAssigned() const { return m_alignment.has_value(); }
    bool IsReadOnlyAssigned() const { return m_readOnly.has_value(); }
    bool IsImeModeAssigned() const { return m_imeMode.has_value(); }
    bool IsImeNameAssigned() const { return m_imeName.has_value(); }

    virtual void Assign(const TVXColumn& source);
    virtual void RestoreDefaults();
    QFont DefaultFont() const;
    Qt::Alignment DefaultAlignment();
    QColor DefaultColor() const;
    bool DefaultReadOnly();

protected:
    virtual std::unique_ptr<TVXColumnTitle> CreateTitle();
    // Tells the grid: this column changed, or (allColumns) something that needs a new layout.
    void Changed(bool allColumns);

private:
    friend class TVXDBGridColumns;
    friend class TVXColumnTitle;
    bool fieldAlive() const;
    bool isObjectField();

    TVXDBGridColumns* m_collection;
    TField* m_field = nullptr;
    QString m_fieldName;
    bool m_stored = true;
    std::optional<QColor> m_color;
    std::optional<int> m_width;
    std::optional<QFont> m_font;
    std::optional<Qt::Alignment> m_alignment;
    std::optional<bool> m_readOnly;
    std::optional<TImeMode> m_imeMode;
    std::optional<QString> m_imeName;
    std::unique_ptr<TVXColumnTitle> m_title;
    std::unique_ptr<QStringList> m_pickList;
    QPointer<QMenu> m_popupMenu;
    TVXColumnButtonStyle m_buttonStyle = cbsAuto;
    unsigned m_dropDownRows = 7;
    bool m_visible = true;
    bool m_expanded = true;
    QImage m_glyph;
    bool m_fixedColumns = false;
    bool m_tabStop = true;
    bool m_imeControl = false;
};

enum class TVXDBGridColumnsState { Default, Customized };

// The columns of a data-aware grid, owned by the grid (the host).
class TVXDBGridColumns {
public:
    explicit TVXDBGridColumns(TVXColumnsHost* grid);
    virtual ~TVXDBGridColumns();
    TVXDBGridColumns(const TVXDBGridColumns&) = delete;
    TVXDBGridColumns& operator=(const TVXDBGridColumns&) = delete;

    TVXColumnsHost* Grid() const { return m_grid; }
    int Count() const { return int(m_items.size()); }
    TVXColumn* Items(int index) const { return m_items.at(size_t(index)); }
    TVXColumn* operator[](int index) const { return Items(index); }
    // A new stored column at the end.
    TVXColumn* Add();
    // A new default column at the end (the grid's layout).
    TVXColumn* AddDefault();
    void Delete(int index);
    void Clear();
    int IndexOf(const TVXColumn* column) const;
    void Move(int from, int to);

    // Default: empty, or the first column is a default one; customised: the first is stored.
    TVXDBGridColumnsState State() const;
    void SetState(TVXDBGridColumnsState state);
    // One stored column per field of the data set, in field order.
    void RebuildColumns();

    // Notifications are held while updating and given once at the end.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }
    // A column (or, null, the whole collection) changed.
    virtual void Update(TVXColumn* item);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    // A new column: a stored one, or a default one of the grid's layout.
    virtual TVXColumn* CreateColumn(bool stored);

private:
    friend class TVXColumn;
    TVXColumn* insertNew(bool stored);

    TVXColumnsHost* m_grid;
    std::vector<TVXColumn*> m_items;   // owned
    int m_updateCount = 0;
    bool m_pendingUpdate = false;
};

// The bookmarks of the marked rows of one grid, in the data set's bookmark order.
//
// Every record can be marked without reading it (SelectAllRecords, for a data set that reads its
// records a page at a time): the list then holds the records unmarked since, and every other
// record of the data set, read or not, counts as marked.
class TBookmarkList {
public:
    explicit TBookmarkList(TVXColumnsHost* grid);

    void Clear();
    // Deletes every marked record, the last first.
    void Delete();
    // The number of marked records (with every record marked, of the data set's TotalCount).
    int Count() const;
    // Some record is marked.
    bool Any() const { return m_all || !m_list.empty(); }
    // The bookmarks of the marks (with every record marked: of the records unmarked since).
    int ListCount() const { return int(m_list.size()); }
    TBookmark Items(int index) const { return m_list.at(size_t(index)); }
    // Every record is marked, read or not, except those in the list.
    bool AllRecords() const { return m_all; }
    void SelectAllRecords();
    // The record of a bookmark is marked.
    bool Marked(TBookmark bookmark) const;
    // The bookmark of the data set's current record; raises on an inactive list.
    TBookmark CurrentRow() const;
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    // Marks or unmarks the record of a bookmark.
    void SetRowSelected(TBookmark bookmark, bool value);
    // The marks become these bookmarks, given in the data set's order.
    void Assign(std::vector<TBookmark> bookmarks);
    // Puts the marks in the data set's order again (after a re-sort).
    void Resort();
    // Whether the bookmark is marked, and the index where it is or would go.
    bool Find(TBookmark bookmark, int& index) const;
    int Compare(TBookmark a, TBookmark b) const;
    bool LinkActive() const { return m_linkActive; }
    void SetLinkActive(bool value);

private:
    void changed();

    TVXColumnsHost* m_grid;
    std::vector<TBookmark> m_list;
    bool m_all = false;
    bool m_linkActive = false;
    // The last search and its answer.
    mutable bool m_cacheValid = false;
    mutable TBookmark m_cacheBookmark = NullBookmark;
    mutable int m_cacheIndex = 0;
    mutable bool m_cacheFound = false;
};

// An error in the title tree.
class EHeadTreeError : public std::runtime_error {
public:
    explicit EHeadTreeError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A node of the title tree: the root holds one node per band of the top title level, a band
// holds the bands below it, and the leaves are the columns' own title cells.
class THeadTreeNode {
public:
    THeadTreeNode(const QString& text, int width, int height);
    ~THeadTreeNode();
    THeadTreeNode(const THeadTreeNode&) = delete;
    THeadTreeNode& operator=(const THeadTreeNode&) = delete;

    THeadTreeNode* Host() const { return m_host; }
    // First child, or null.
    THeadTreeNode* Child() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    // The next sibling; the siblings form a ring, so the last one leads back to the first.
    THeadTreeNode* Next() const;
    const std::vector<std::unique_ptr<THeadTreeNode>>& Children() const { return m_children; }
    int ChildCount() const { return int(m_children.size()); }

    QString Text;
    int Width = 0;
    int Height = 0;
    bool Drawn = false;

    // Operations on the tree whose root this node is. A child at the end of anchor's children;
    // a sibling right after anchor. Both raise when anchor is not in the tree.
    THeadTreeNode* AddChild(THeadTreeNode* anchor, const QString& text, int width, int height);
    THeadTreeNode* AddSibling(THeadTreeNode* anchor, const QString& text, int width, int height);
    void ClearChildren();
    bool Contains(const THeadTreeNode* node) const;
    // Puts the siblings first .. last under a new node (inserted after last) of the given text
    // and height; raises when last does not follow first among one parent's children.
    THeadTreeNode* Group(THeadTreeNode* first, THeadTreeNode* last, int height, const QString& text);

private:
    int indexInHost() const;

    THeadTreeNode* m_host = nullptr;
    std::vector<std::unique_ptr<THeadTreeNode>> m_children;
};

// One column's leaf in the title tree.
struct TTitleLeaf {
    THeadTreeNode* Node = nullptr;
    TVXColumn* Column = nullptr;
};

// A caption and a width for one leaf of the title tree.
struct TTitleCaption {
    QString Caption;
    int Width = 0;
};

// Builds the title tree under root from the captions, one leaf per caption in order, grouping
// runs of neighbouring leaves whose captions begin with the same word before "_". Returns the
// leaves in caption order.
std::vector<THeadTreeNode*> BuildTitleTree(THeadTreeNode& root, const QList<TTitleCaption>& captions, int titleHeight);
// The same for the visible columns of a collection, in column order, each leaf with the text
// its title cell shows (the caption and its sort mark).
std::vector<TTitleLeaf> BuildTitleTree(THeadTreeNode& root, TVXDBGridColumns& columns, int titleHeight);

// Measures the bands: textHeight gives the height of a text word-wrapped within a width.
// Every node's height becomes its band's height; returns the title row height (the whole
// tree's height less one).
using TTitleTextHeight = std::function<int(const QString& text, int width)>;
int MeasureTitleTree(THeadTreeNode& root, const TTitleTextHeight& textHeight);
int MeasureTitleTree(THeadTreeNode& root, const QFont& titleFont);

// A picture of the library's resources: "VXDATEBMP", "VXMEMOBMP" or "VXBUTTONBMP". Its text
// "resource" holds the name.
QImage VXResourceBitmap(const QString& name);

// ---------------------------------------------------------------------------------------------
// The data-aware grid

class TVXCustomDBGrid;
class TVXDBGridInplaceEdit;
class TFindEdit;

enum TVXDBGridOption : quint32 {
    // The editor: cells may be edited, and the editor stays open.
    dgEditing = 1u << 0, dgAlwaysShowEditor = 1u << 1,
    // What shows: titles, the indicator column, sizing by mouse, the lines.
    dgTitles = 1u << 2, dgIndicator = 1u << 3, dgColumnResize = 1u << 4, dgColLines = 1u << 5, dgRowLines = 1u << 6,
    // Tab moves between cells; whole records are selected; the selection shows without the focus.
    dgTabs = 1u << 7, dgRowSelect = 1u << 8, dgAlwaysShowSelection = 1u << 9,
    // A delete asks first; leaving the grid cancels an untouched new record.
    dgConfirmDelete = 1u << 10, dgCancelOnExit = 1u << 11,
    // Records may be marked, deleted and added.
    dgMultiSelect = 1u << 12, dgAllowDelete = 1u << 13, dgAllowAdd = 1u << 14,
    // Flat fixed cells as on a receipt; marked records shown as a bar.
    dgReceiptMode = 1u << 15, dgSelectedBar = 1u << 16,
};
using TVXDBGridOptions = quint32;

inline constexpr TVXDBGridOptions DefaultDBGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize
                                                         | dgColLines | dgRowLines | dgTabs | dgConfirmDelete
                                                         | dgCancelOnExit;

// The tags of the title menu's entries.
enum TTitleMenuTag {
    tmColumns = 0, tmInOut = 1, tmLocate = 2, tmSelectAll = 3, tmClearMarks = 4, tmSaveSettings = 5,
    tmRestoreSettings = 6, tmOutput = 8, tmChart = 9
};

using TDBGridClickEvent = std::function<void(TVXColumn* column)>;
using TDBGridNotifyEvent = std::function<void(QObject* sender)>;
// A column is being left; CanExit false keeps it, Err is then shown to the operator.
using TDBGridColExitEvent = std::function<void(QObject* sender, bool& canExit, QString& err)>;
// The text and its colour of a cell; another colour makes the cell stand out.
using TGetCellTextStyleEvent = std::function<void(QObject* sender, const QString& fieldName, QString& text, QColor& color)>;
using TDrawColumnCellEvent =
    std::function<void(QObject* sender, QPainter& painter, const QRect& rect, int dataCol, TVXColumn* column, TSWGridDrawState state)>;
using TColumnMovedEvent = std::function<void(QObject* sender, int fromIndex, int toIndex)>;

// What the grid asks of the candidate pad of its IMEControl columns. Every grid has the edit
// controls' pad (TVXGridIMEPad); SetCandidatePad(nullptr) makes such columns plain ones.
class TGridCandidatePad {
public:
    virtual ~TGridCandidatePad() = default;
    // The pad handed to OnCellTextChange.
    virtual TVxIMEPad* Pad() = 0;
    virtual void ClearItems() = 0;
    // Works with `editor` as its edit and shows at its bottom-left.
    virtual void PopupFor(QLineEdit* editor) = 0;
    virtual void HidePad() = 0;
};

class TVXCustomDBGrid;

// The edit controls' candidate pad serving a grid: a window of its own that belongs to the grid
// (not to the cell editor, which comes and goes), shown under the editor; a click on it is the
// grid's pick (given the pad's hot index).
class TVXGridIMEPad : public TGridCandidatePad {
public:
    TVXGridIMEPad(QWidget* grid, const std::function<void(int hotIndex)>& picked);
    ~TVXGridIMEPad() override;
    TVxIMEPad* Pad() override;
    void ClearItems() override;
    void PopupFor(QLineEdit* editor) override;
    void HidePad() override;

private:
    QWidget* m_grid;
    QPointer<TVxIMEPad> m_pad;
};

// What the link of a data-aware grid tells its grid, and asks of it.
class TGridLinkHost {
public:
    virtual ~TGridLinkHost() = default;
    virtual void LinkActiveChanged(bool active) = 0;
    virtual void LinkDataChanged() = 0;
    virtual void LinkScrolled(int distance) = 0;
    virtual void LinkFocusField(TField* field, bool& handled) = 0;
    virtual void LinkEditingChanged() = 0;
    virtual void LinkLayoutChanged() = 0;
    virtual void LinkRecordChanged(TField* field) = 0;
    // The field of the current cell and the editor's text for it.
    virtual TField* LinkEditField() = 0;
    virtual QString LinkEditText() const = 0;
};

// The link of a data-aware grid to its data source. It maps the grid's columns (or rows) to
// fields: for each the index of its field in the data set's field list, or -1.
class TGridFieldLink : public TDataLink {
public:
    explicit TGridFieldLink(TGridLinkHost* grid);

    int FieldCount() const { return m_fieldCount; }
    TField* Fields(int index) const;
    int FieldIndex(int index) const { return m_fieldMap[size_t(index)]; }
    bool AddMapping(const QString& fieldName);
    void ClearMapping();
    bool SparseMap() const { return m_sparse; }
    void SetSparseMap(bool v) { m_sparse = v; }
    // The editor's text has not been written to the field yet.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // A modified record is reloaded, else the data set's changes are cancelled.
    void Reset();

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void FocusControl(TField* field, bool& handled) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    TGridLinkHost* m_grid;
    std::vector<int> m_fieldMap;
    int m_fieldCount = 0;
    bool m_sparse = false;
    bool m_modified = false;
    bool m_inUpdate = false;
};

// The horizontal grid's link: its buffer window is the grid's fully visible rows.
class TGridDataLink : public TGridFieldLink {
public:
    explicit TGridDataLink(TVXCustomDBGrid* grid);
};

// A list shown as a frameless top-level window under an editor; it never takes the focus, the
// editor passes it the keys. Typed characters select the first entry that starts with them. It
// belongs to the editor's window while it is shown (ShowFor), so that a modal dialog holding the
// grid lets the mouse reach it.
class TPopupListbox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopupListbox(QWidget* owner);
    // The time in milliseconds for the search (tests give their own clock).
    std::function<qint64()> Clock;
    QString SearchText() const { return m_searchText; }
    // A typed character: extends or restarts the search.
    void TypeChar(QChar ch);
    // Shows the list at a point of the screen as a window of `owner`'s window.
    void ShowFor(QWidget* owner, const QPoint& globalPos);
    std::function<void(QMouseEvent*)> OnMouseRelease;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_searchText;
    qint64 m_searchTime = -1;
};

enum class TEditStyle { Simple, Ellipsis, PickList, DataList };

// What the cell editor of a data-aware grid asks of the grid it edits in.
class TDataCellEditHost {
public:
    virtual ~TDataCellEditHost() = default;
    // The column and the field of the current cell (either may be null).
    virtual TVXColumn* CellEditColumn() = 0;
    virtual TField* CellEditField() = 0;
    virtual bool CellEditCanModify() = 0;
    virtual bool CellEditGridReadOnly() const = 0;
    virtual TDataLink* CellEditLink() const = 0;
    virtual TImeMode CellEditImeMode() const = 0;
    // The field now holds this text: the grid takes it as its edit text and writes the record.
    virtual void CellEditStored(const QString& text) = 0;
    virtual void CellEditButton() = 0;
    virtual TGridCandidatePad* CellEditPad() const = 0;
    virtual void CellEditTextChanged(const QString& text) = 0;
    virtual void CellEditHint(const QString& hint) = 0;
};

// The cell editor of the data-aware grids: an edit with a button (ellipsis or drop-down), a pick
// list or a lookup list, and a check box for Boolean fields. The grids differ in their keys and
// in the look of the ellipsis button.
class TDataCellEdit : public TVXInplaceEdit {
    Q_OBJECT
public:
    TDataCellEdit(TVXCustomGrid* grid, TDataCellEditHost* host);

    TEditStyle EditStyle() const { return m_editStyle; }
    void SetEditStyle(TEditStyle style);
    // The list the style uses (pick or lookup), or null.
    TPopupListbox* ActiveList() const { return m_activeList; }
    bool ListVisible() const { return m_listVisible; }
    void DropDown();
    void CloseUp(bool accept);
    QRect ButtonRect() const;
    bool OverButton(const QPoint& pt) const;
    int ButtonWidth() const { return m_buttonWidth; }
    // The lookup list's key values, one per entry.
    QVariantList LookupKeys() const { return m_lookupKeys; }

    // Loads the editor for the grid's current cell (style, text, font, input method).
    void LoadContents();
    void UpdateContents() override;

protected:
    TDataCellEditHost* Host() const { return m_host; }
    // Enter (not with Alt) while no list is open.
    virtual void EnterKey(int key, Qt::KeyboardModifiers shift);
    virtual void PaintEllipsis(QPainter& painter, const QRect& button, bool pressed);
    // A new drop-down list, owned by this editor.
    virtual TPopupListbox* CreateList();
    bool booleanField(bool modifiable) const;
    void toggleBoolean();

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Enter, Esc, Down and numpad '+' of the list styles; true when the key was used up.
    bool doDropDownKeys(int key, Qt::KeyboardModifiers shift);
    void stopTracking();
    void updateMargins();

    TDataCellEditHost* m_host;
    TEditStyle m_editStyle = TEditStyle::Simple;
    // Windows of their own, which the editor's window may free first.
    QPointer<TPopupListbox> m_pickList;
    QPointer<TPopupListbox> m_dataList;
    QPointer<TPopupListbox> m_activeList;
    QVariantList m_lookupKeys;
    int m_buttonWidth = 17;
    bool m_listVisible = false;
    bool m_tracking = false;
    bool m_pressed = false;
    // Ctrl alone toggles a Boolean cell: pressed, and no other key came before its release.
    bool m_ctrlAlone = false;
};

// The horizontal grid's cell editor.
class TVXDBGridInplaceEdit : public TDataCellEdit {
    Q_OBJECT
public:
    explicit TVXDBGridInplaceEdit(TVXCustomDBGrid* grid);

protected:
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    TVXCustomDBGrid* dbGrid() const;
};

// The grid's incremental find box.
class TFindEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TFindEdit(TVXCustomDBGrid* grid, QWidget* parent);
    // 0 open, 1 accepted (Enter), 2 cancelled (Esc).
    int EndFlag() const { return m_end; }
    void Finish(int how);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TVXCustomDBGrid;
    TVXCustomDBGrid* m_grid;
    int m_end = 0;
};

// What both data-aware grids share, the horizontal one (a record a row) and the vertical one (a
// record a column, its fields down the rows): the link to the data source with its field map,
// the columns and the marked records, the options, the locks of painting and layout, the cell
// editor's text and host, the candidate pad, the events both raise, and the guard that keeps a
// data set error from leaving an event handler. The layout, drawing, keys and mouse are each
// grid's own; they call on what is here.
class TVXDBGridBase : public TVXCustomGrid,
                      public TVXColumnsHost,
                      public TDataCellEditHost,
                      public TGridLinkHost {
    Q_OBJECT
public:
    ~TVXDBGridBase() override;

    // ---- Properties ----------------------------------------------------------------------
    TDataSource* DataSource() const { return m_dataLink->DataSource(); }
    void SetDataSource(TDataSource* value);
    TVXDBGridOptions DBOptions() const { return m_dbOptions; }
    bool HasDBOption(TVXDBGridOption option) const { return (m_dbOptions & option) != 0; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont& value);
    TImeMode ImeMode() const { return m_imeMode; }
    void SetImeMode(TImeMode value) { m_imeMode = value; }
    QString ImeName() const { return m_imeName; }
    void SetImeName(const QString& value) { m_imeName = value; }
    // The field of the current cell, or null.
    virtual TField* SelectedField() = 0;
    int TitleOffset() const { return m_titleOffset; }
    int IndicatorOffset() const { return m_indicatorOffset; }
    // The candidate pad of IMEControl columns: the grid's own, or one given to the horizontal
    // grid.
    TGridCandidatePad* CandidatePad() const { return m_imePad; }

    // ---- Locks ---------------------------------------------------------------------------
    void BeginUpdate() { ++m_updateLock; }
    void EndUpdate() { --m_updateLock; }
    bool PaintLocked() const { return m_updateLock > 0; }
    void BeginLayout();
    void EndLayout();

    // ---- Operations ----------------------------------------------------------------------
    virtual void LayoutChanged();
    virtual void LinkActive(bool value);
    virtual void Scroll(int distance) = 0;
    virtual void DefineFieldMap();
    virtual void SetColumnAttributes() = 0;
    // The default action of the editor's button, or OnEditButtonClick.
    virtual void EditButtonClick() = 0;
    // A candidate of the pad was picked (hot index; 0: none).
    virtual void CandidatePicked(int hotIndex) = 0;

    // ---- Events --------------------------------------------------------------------------
    TNotifyEvent OnColEnter;
    TCellTextChangeEvent OnCellTextChange;
    THotKeyHintEvent OnHotKeyHint;
    TCellImeCodeEvent OnCellImeCode;
    TColumnMovedEvent OnColumnMoved;
    TDrawDataCellEvent OnDrawDataCell;
    TNotifyEvent OnEditButtonClick;

    // ---- The columns' host ---------------------------------------------------------------
    TDataSet* HostDataSet() const override { return m_dataLink->DataSet(); }
    bool HostLinkActive() const override { return m_dataLink->Active(); }
    QColor HostColor() const override { return Color(); }
    QColor HostFixedColor() const override { return FixedColor(); }
    QFont HostFont() const override { return font(); }
    QFont HostTitleFont() const override { return m_titleFont; }
    int HostDefaultColWidth() const override { return DefaultColWidth(); }
    bool HostReadOnly() const override { return m_readOnly; }
    TImeMode HostImeMode() const override { return m_imeMode; }
    QString HostImeName() const override { return m_imeName; }
    bool HostShowsTitles() const override { return HasDBOption(dgTitles); }
    bool HostUpdatesFieldWidths() const override { return true; }
    bool HostLayoutFromDataSet() const override { return m_layoutFromDataSet; }
    void HostLayoutChanged() override { LayoutChanged(); }
    void HostBeginLayout() override { BeginLayout(); }
    void HostEndLayout() override { EndLayout(); }
    void HostInvalidate() override { viewport()->update(); }

    // ---- The cell editor's host ----------------------------------------------------------
    TField* CellEditField() override { return SelectedField(); }
    bool CellEditCanModify() override { return CanEditModify(); }
    bool CellEditGridReadOnly() const override { return m_readOnly; }
    TDataLink* CellEditLink() const override { return m_dataLink.get(); }
    TImeMode CellEditImeMode() const override { return m_imeMode; }
    void CellEditStored(const QString& text) override;
    void CellEditButton() override { EditButtonClick(); }
    TGridCandidatePad* CellEditPad() const override { return m_imePad; }
    void CellEditTextChanged(const QString& text) override { CellTextChange(text); }
    void CellEditHint(const QString& hint) override { HotKeyHint(hint); }

    // ---- Cell grid hooks -----------------------------------------------------------------
    bool CanEditAcceptKey(QChar key) override;
    bool CanEditModify() override;
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString& value) override;
    QString GetEditMask(int col, int row) override;
    int GetEditLimit() override;

protected:
    // The grid makes its link, columns and list of marks (m_dataLink, m_columns, m_bookmarks)
    // first thing, and its candidate pad with MakeOwnPad.
    explicit TVXDBGridBase(QWidget* parent);
    void MakeOwnPad();
    // The grid's destructor lets go of the pad and the data source while the grid is whole.
    void ReleaseParts();

    // Holds the grid's painting for the span of a move and releases it whatever happens.
    class TUpdateLock {
    public:
        explicit TUpdateLock(TVXDBGridBase* grid) : m_grid(grid) { m_grid->BeginUpdate(); }
        ~TUpdateLock()
        {
            m_grid->EndUpdate();
            m_grid->viewport()->update();
        }
        TUpdateLock(const TUpdateLock&) = delete;
        TUpdateLock& operator=(const TUpdateLock&) = delete;

    private:
        TVXDBGridBase* m_grid;
    };

    void LinkActiveChanged(bool active) override { LinkActive(active); }
    void LinkScrolled(int distance) override { Scroll(distance); }
    void LinkLayoutChanged() override;
    TField* LinkEditField() override { return SelectedField(); }
    QString LinkEditText() const override { return m_editText; }

    virtual void ColEnter();
    virtual void HotKeyHint(const QString& hint);
    virtual void CellTextChange(const QString& text);
    virtual void CellImeCode(int itemIndex, QString& code);
    // The record bar follows the data set (the horizontal grid's vertical scroll bar).
    virtual void UpdateRecordBar() {}
    // The layout itself, run when the last layout lock goes.
    virtual void InternalLayout() = 0;
    // A widget the focus may go to without leaving the grid (the find box), or null.
    virtual QWidget* FocusCompanion() const { return nullptr; }
    // After Enter moved on (by KeyDown) from the grid itself.
    virtual void EnterMoved() {}
    // Writes a pending editor text into the field.
    virtual void updateData() = 0;

    bool CanEditShow() override;
    void EditorFocusLeft() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The options changed from `old` (the cell grid's own are set): the marks go with the
    // multi-select option, and the grid is laid out again where the change concerns the layout.
    void DBOptionsChanged(TVXDBGridOptions old);
    // The start of the layout: default columns beside stored ones go, and the field map is
    // made again.
    void MapFields();
    // Default columns follow the mapped fields, in their order; one stands in for none.
    void MatchDefaultColumns();
    // The data rows' height for the grid's font, and the titles' for the columns' title fonts
    // (the grid's title font without columns).
    int DataRowHeight() const;
    int TitleRowHeight(std::span<TVXColumn* const> columns) const;
    // Writes a cell's text within `textRect`, clipped to the cell, after filling the cell with
    // the painter's brush.
    static void WriteCellText(QPainter& p, const QRect& cell, const QRect& textRect, const QString& text,
                              Qt::Alignment alignment);
    // The dotted frame of the focused cell.
    static void DrawFocusFrame(QPainter& p, const QRect& cell, const QColor& color);
    // The mouse press takes the focus when the grid may have it; false when the grid or its
    // editor does not hold it afterwards.
    bool MouseTakesFocus();
    // The cell grid's mouse release; false when it ended a sizing or fell on the editor.
    bool MouseUpOnCells(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt);
    // A candidate of the pad was picked (hot index; 0: none): its code becomes the cell's text.
    // With `clearOnNone` no candidate clears the cell, and the pad goes back to no hot entry.
    void PickCandidate(int hotIndex, bool clearOnNone);
    // Runs a handler of the operator's action: a data set error goes to the error box.
    void guarded(const std::function<void()>& handler);
    void applyImeMode();
    bool canModifyDataSet() const;

    std::unique_ptr<TGridFieldLink> m_dataLink;
    std::unique_ptr<TVXDBGridColumns> m_columns;
    std::unique_ptr<TBookmarkList> m_bookmarks;
    TVXDBGridOptions m_dbOptions = DefaultDBGridOptions;
    int m_titleOffset = 1;
    int m_indicatorOffset = 1;
    int m_layoutLock = 0;
    int m_updateLock = 0;
    bool m_layoutPending = false;
    bool m_layoutFromDataSet = false;
    bool m_inColExit = false;
    bool m_selecting = false;
    TBookmark m_selectionAnchor = NullBookmark;
    Qt::KeyboardModifiers m_keyShift;
    bool m_readOnly = false;
    QFont m_titleFont;
    bool m_titleFontAssigned = false;
    TImeMode m_imeMode = imDontCare;
    QString m_imeName;
    QString m_editText;
    std::unique_ptr<TVXGridIMEPad> m_ownPad;
    TGridCandidatePad* m_imePad = nullptr;
};

class TVXCustomDBGrid : public TVXDBGridBase, public TLayoutGrid {
    Q_OBJECT
public:
    explicit TVXCustomDBGrid(QWidget* parent = nullptr);
    ~TVXCustomDBGrid() override;

    // ---- Properties ----------------------------------------------------------------------
    TGridDataLink* DataLink() const { return static_cast<TGridDataLink*>(m_dataLink.get()); }
    void SetDBOptions(TVXDBGridOptions value);
    int FrozenCols() const { return m_frozenCols; }
    void SetFrozenCols(int value);
    TVXDBGridColumns& Columns() { return *m_columns; }
    TBookmarkList& Bookmarks() { return *m_bookmarks; }
    TField* SelectedField() override;
    int SelectedIndex() const;
    void SetSelectedIndex(int value);
    // The mapped fields.
    int FieldCount() const { return m_dataLink->FieldCount(); }
    TField* Fields(int index) const { return m_dataLink->Fields(index); }
    // The visible columns, one per data column.
    int DataColCount() const { return int(m_visibleColumns.size()); }
    TVXColumn* DataColumn(int dataCol) const;
    // The title tree, rebuilt by each layout.
    THeadTreeNode& TitleTree() { return m_titleRoot; }

    // ---- Locks ---------------------------------------------------------------------------
    // A layout after the current event (one queued call however often it is asked).
    void DeferLayout();
    bool LayoutPending() const { return m_layoutPending; }

    // ---- Operations ----------------------------------------------------------------------
    void Scroll(int distance) override;
    void SetColumnAttributes() override;
    virtual bool HighlightCell(int dataCol, int dataRow, const QString& text, TSWGridDrawState state);
    void NextRow(bool select);
    void PriorRow(bool select);
    void MoveCol(int dataCol, int direction);
    // Ctrl+F and "数据定位": the find box, or a beep on an empty or inactive link.
    void ShowFindEdit();
    TFindEdit* FindEdit() const { return m_findEdit.data(); }
    // Locates the text in the current column (prefix, ignoring case); false when nothing found.
    bool LocateText(const QString& text);
    // The title menu's action of a tag.
    void TitleMenuAction(int tag);
    // Builds the title menu afresh (also what a right click on a title shows).
    QMenu* BuildTitleMenu();
    QMenu* TitleMenu() const { return m_titleMenu; }
    // Marks every record; clears the marks.
    void SelectAll();
    // Deletes the current record, or the marked ones, after the question when asked for.
    void DeleteRecords();
    void EditButtonClick() override;
    // The visible columns of `grid` with their title captions and its records into the Word
    // document this grid keeps, written to its file as the records are read; each export
    // continues the document of the one before, in the same file, asked for at the first.
    // `fileName` names the file instead: the document kept goes on there when it is its file,
    // else a new document is begun in it. False when nothing was written (the reason said).
    bool ExportToWord(const QString& header, const QString& footer, TVXCustomDBGrid* grid,
                      const QString& fileName = QString());
    TVXColumn* ColumnByFieldName(const QString& text) const;
    TVXColumn* ColumnByTitle(const QString& text) const;
    // The indicator cell the mouse holds down (grid row), -1 when none.
    int PressedIndicatorRow() const { return m_pressedIndicatorRow; }
    // The candidate pad of IMEControl columns (not owned); the grid's own by default.
    void SetCandidatePad(TGridCandidatePad* pad) { m_imePad = pad; }
    void CandidatePicked(int itemIndex) override;
    // The grid row of the active record.
    int RecordRow() const;

    // ---- Events --------------------------------------------------------------------------
    TDBGridClickEvent OnCellClick;
    TDBGridColExitEvent OnColExit;
    TGetCellTextStyleEvent OnGetCellTextStyle;
    TDrawColumnCellEvent OnDrawColumnCell;
    TDBGridClickEvent OnTitleClick;
    TDBGridNotifyEvent OnSaveTitleClick;

    // ---- The columns' and the cell editor's host -----------------------------------------
    void HostColumnChanged(TVXColumn* column) override;
    TVXColumn* CellEditColumn() override { return DataColumn(SelectedIndex()); }

    // ---- The window layouts' grid --------------------------------------------------------
    void ClearColumns() override;
    bool AddColumn(const QString& fieldName) override;
    int ColumnCount() const override { return m_columns->Count(); }
    QString ColumnField(int index) const override;
    int ColumnWidth(int index) const override;
    void SetColumnWidth(int index, int width) override;
    void SetColumnTitle(int index, const QString& caption, Qt::Alignment alignment) override;

    // ---- Cell grid hooks -----------------------------------------------------------------
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;

protected:
    friend class TVXDBGridInplaceEdit;
    friend class TFindEdit;

    void LinkDataChanged() override { dataChanged(); }
    void LinkFocusField(TField* field, bool& handled) override;
    void LinkEditingChanged() override { editingChanged(); }
    void LinkLayoutChanged() override;
    void LinkRecordChanged(TField* field) override { recordChanged(field); }

    virtual void CellClick(TVXColumn* column);
    virtual void ColExit(bool& canExit, QString& err);
    virtual void TitleClick(TVXColumn* column);
    virtual void GetCellTextStyle(const QString& fieldName, QString& text, QColor& color);
    void UpdateRecordBar() override { updateScrollBar(); }
    void InternalLayout() override;
    QWidget* FocusCompanion() const override { return m_findEdit; }
    void EnterMoved() override;

    TVXInplaceEdit* CreateEditor() override;
    void DrawCell(QPainter& painter, int col, int row, const QRect& rect, TSWGridDrawState state) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void ColWidthsChanged() override;
    void TopLeftChanged() override;
    void TimedScroll(TGridScrollDirections directions) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt, bool doubleClick) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt) override;
    void DoMouseWheel(int delta, Qt::KeyboardModifiers shift) override;
    void UpdateScrollRange() override;
    void UpdateScrollPos() override;
    void ScrollBarAction(Qt::Orientation orientation, int action, int position) override;

    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void updateRowCount();
    void updateActive();
    void updateScrollBar();
    void recordChanged(TField* field);
    void dataChanged();
    void editingChanged();
    void updateData() override;
    void moveBy(int distance, bool select, Qt::KeyboardModifiers shift);
    void tab(bool back);
    void toggleCurrentMark();
    void clearMarksIfMulti();
    void drawTitleCell(QPainter& p, int dataCol, const QRect& rect, TSWGridDrawState state);
    void drawIndicatorCell(QPainter& p, int dataRow, int row, const QRect& rect);
    bool rowMarked(int dataRow) const;
    void findTextChanged();
    void closeFindEdit();
    void popupTitleMenu(const QPoint& globalPos);
    int visibleDataRows() const;

    std::vector<TVXColumn*> m_visibleColumns;
    std::vector<TTitleLeaf> m_leaves;
    THeadTreeNode m_titleRoot{QStringLiteral("根接点"), 0, 0};
    int m_frozenCols = 0;
    int m_pressedIndicatorRow = -1;
    bool m_titleMenuPending = false;
    QMenu* m_titleMenu = nullptr;
    // Lives on the grid's parent, which may free it first.
    QPointer<TFindEdit> m_findEdit;
    TBookmark m_findStart = NullBookmark;
    // The Word document, made by the first export and continued by the next ones.
    std::unique_ptr<TVXDocumentWriter> m_wordDocument;
    QString m_wordFile;
};

// The grid as forms place it.
class TVXDBGrid : public TVXCustomDBGrid {
    Q_OBJECT
public:
    explicit TVXDBGrid(QWidget* parent = nullptr)
        : TVXCustomDBGrid(parent) {}
};
