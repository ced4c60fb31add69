#pragma once

// The column model of the library's data-aware grid: columns and their titles, the column
// collection in its default and customised states, the list of marked rows, and the title tree
// that turns captions containing "_" into titles of several levels.

#include "uDataSet.h"
#include "uVXEventTypes.h"
#include "uVXGrids.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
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
    virtual TVXColumn* CreateColumn();

private:
    friend class TVXColumn;
    TVXColumn* insertNew(bool stored);

    TVXColumnsHost* m_grid;
    std::vector<TVXColumn*> m_items;   // owned
    int m_updateCount = 0;
    bool m_pendingUpdate = false;
};

// The bookmarks of the marked rows of one grid, in the data set's bookmark order.
class TBookmarkList {
public:
    explicit TBookmarkList(TVXColumnsHost* grid);

    void Clear();
    int Count() const { return int(m_list.size()); }
    TBookmark Items(int index) const { return m_list.at(size_t(index)); }
    // The bookmark of the data set's current record; raises on an inactive list.
    TBookmark CurrentRow() const;
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    // Whether the bookmark is marked, and the index where it is or would go.
    bool Find(TBookmark bookmark, int& index) const;
    int Compare(TBookmark a, TBookmark b) const;
    bool LinkActive() const { return m_linkActive; }
    void SetLinkActive(bool value);

private:
    void changed();

    TVXColumnsHost* m_grid;
    std::vector<TBookmark> m_list;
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
// The same for the visible columns of a collection, in column order.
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
