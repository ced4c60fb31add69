#pragma once

// The vertical record grid: one record of a data set shown as a form, the fields running down
// as rows (title column, then one data column). It shares the data-aware grids' base with the
// horizontal grid (link, columns, bookmark list, editing protocol, cell editor and candidate
// pad); what differs is kept here: the fixed orientation, the record moves governed by
// DBGridMode, the title column's own width, the zero-high indicator row and texts written from
// the top of the cell.

#include "uVXDBGrid.h"

#include <QFont>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TVXCustomDBVGrid;
class TVXDBVGridColumns;

// The grid's options are the data-aware grid's (dgAllowDelete, dgAllowAdd and dgSelectedBar
// have no meaning here).
using TDBVGridOptions = TVXDBGridOptions;

inline constexpr TDBVGridOptions DefaultDBVGridOptions = DefaultDBGridOptions;

// What moving between records by key may do.
enum TDBGridModeFlag : quint8 {
    dmDelete = 1u << 0,   // Ctrl+Delete deletes
    dmAppend = 1u << 1,   // record moves while the editor is hidden; appending at the end
    dmInsert = 1u << 2,   // Insert inserts
    dmNext = 1u << 3,     // record moves after an edit (the editor showing)
};
using TDBGridMode = quint8;

using TDBVGridClickEvent = std::function<void(class TVColumn* column)>;
using TDBVGridColExitEvent = std::function<void(QObject* sender, bool& canExit)>;
using TDBVGridDrawColumnCellEvent = std::function<void(QObject* sender, QPainter& painter, const QRect& rect,
                                                       int dataCol, class TVColumn* column, TSWGridDrawState state)>;

// The title cell of a field row.
class TVColumnTitle : public TVXColumnTitle {
public:
    using TVXColumnTitle::TVXColumnTitle;
};

// The title of an automatic row: its caption is the field's display label.
class TPassthroughColumnTitle : public TVColumnTitle {
public:
    using TVColumnTitle::TVColumnTitle;
};

// One field row.
class TVColumn : public TVXColumn {
public:
    explicit TVColumn(TVXDBGridColumns* collection)
        : TVXColumn(collection) {}
    TVColumnTitle* Title() const { return static_cast<TVColumnTitle*>(TVXColumn::Title()); }

protected:
    std::unique_ptr<TVXColumnTitle> CreateTitle() override { return std::make_unique<TVColumnTitle>(this); }
};

// A row the grid made from a data set field while it has no custom rows: alignment, read-only,
// caption and width go into the field.
class TPassthroughColumn : public TVColumn {
public:
    using TVColumn::TVColumn;

protected:
    std::unique_ptr<TVXColumnTitle> CreateTitle() override
    {
        return std::make_unique<TPassthroughColumnTitle>(this);
    }
};

// The rows of a vertical grid.
class TVXDBVGridColumns : public TVXDBGridColumns {
public:
    explicit TVXDBVGridColumns(TVXCustomDBVGrid* grid);
    TVXCustomDBVGrid* VGrid() const { return m_vgrid; }
    TVColumn* Add() { return static_cast<TVColumn*>(TVXDBGridColumns::Add()); }
    TVColumn* Items(int index) const { return static_cast<TVColumn*>(TVXDBGridColumns::Items(index)); }
    TVColumn* operator[](int index) const { return Items(index); }

protected:
    TVXColumn* CreateColumn(bool stored) override;

private:
    TVXCustomDBVGrid* m_vgrid;
};

// The bookmarks of the selected records.
class TDBVGridBookmarkList : public TBookmarkList {
public:
    using TBookmarkList::TBookmarkList;
};

// The grid's link to its data source: a field map from rows to the data set's field list.
class TDBVGridDataLink : public TGridFieldLink {
public:
    explicit TDBVGridDataLink(TVXCustomDBVGrid* grid);
};

// The editor's pick list.
class TDBVGridPopupListbox : public TPopupListbox {
    Q_OBJECT
public:
    using TPopupListbox::TPopupListbox;
};

// The cell editor: the data-aware grids' editor with the vertical grid's keys (Down in an
// ellipsis row runs the button, a Boolean row swallows every key, Enter in a candidate row takes
// the hot candidate) and its three-square ellipsis button.
class TDBVGridInplaceEdit : public TDataCellEdit {
    Q_OBJECT
public:
    explicit TDBVGridInplaceEdit(TVXCustomDBVGrid* grid);

protected:
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;
    void EnterKey(int key, Qt::KeyboardModifiers shift) override;
    void PaintEllipsis(QPainter& painter, const QRect& button, bool pressed) override;
    TPopupListbox* CreateList() override { return new TDBVGridPopupListbox(this); }

private:
    TVXCustomDBVGrid* vGrid() const;
};

class TVXCustomDBVGrid : public TVXDBGridBase {
    Q_OBJECT
public:
    explicit TVXCustomDBVGrid(QWidget* parent = nullptr);
    ~TVXCustomDBVGrid() override;

    // ---- Properties ----------------------------------------------------------------------
    TDBVGridDataLink* DataLink() const { return static_cast<TDBVGridDataLink*>(m_dataLink.get()); }
    void SetDBOptions(TDBVGridOptions value);
    TDBGridMode DBGridMode() const { return m_gridMode; }
    void SetDBGridMode(TDBGridMode value) { m_gridMode = value; }
    int TitlesWidth() const { return m_titlesWidth; }
    void SetTitlesWidth(int value);
    TVXDBVGridColumns& Columns() { return static_cast<TVXDBVGridColumns&>(*m_columns); }
    const TVXDBVGridColumns& Columns() const { return static_cast<const TVXDBVGridColumns&>(*m_columns); }
    TDBVGridBookmarkList& Bookmarks() { return static_cast<TDBVGridBookmarkList&>(*m_bookmarks); }
    TField* SelectedField() override;
    int SelectedIndex() const { return Row() - m_indicatorOffset; }
    void SetSelectedIndex(int value) { MoveFieldRow(value + m_indicatorOffset); }
    TVColumn* CurrentColumn() const;

    // ---- Operations ----------------------------------------------------------------------
    virtual bool HighlightCell(TSWGridDrawState state);
    void LayoutChanged() override;
    void Scroll(int distance) override;
    void SetColumnAttributes() override;
    // The current field row becomes this grid row (clamped to the field rows).
    void MoveFieldRow(int row);
    void TabField(bool forward);
    bool NextRecord(bool select);
    void PriorRecord(bool select);
    // Asks before a delete: false without dmDelete or when the operator refuses.
    bool DeletePrompt();
    void EditButtonClick() override;
    void CandidatePicked(int hotIndex) override;

    // ---- Events --------------------------------------------------------------------------
    TDBVGridClickEvent OnCellClick;
    TDBVGridClickEvent OnTitleClick;
    TDBVGridColExitEvent OnColExit;
    TDBVGridDrawColumnCellEvent OnDrawColumnCell;

    // ---- The columns' and the cell editor's host -----------------------------------------
    void HostColumnChanged(TVXColumn* column) override;
    TVXColumn* CellEditColumn() override { return CurrentColumn(); }

    // ---- Cell grid hooks -----------------------------------------------------------------
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;

protected:
    friend class TDBVGridInplaceEdit;

    void LinkDataChanged() override { dataChanged(); }
    void LinkFocusField(TField* field, bool& handled) override;
    void LinkEditingChanged() override { editingChanged(); }
    void LinkRecordChanged(TField* field) override { recordChanged(field); }

    virtual void CellClick(TVColumn* column);
    virtual void ColExit(bool& canExit);
    virtual void TitleClick(TVColumn* column);
    void InternalLayout() override;

    TVXInplaceEdit* CreateEditor() override;
    void DrawCell(QPainter& painter, int col, int row, const QRect& rect, TSWGridDrawState state) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void RowMoved(int fromIndex, int toIndex) override;
    void ColWidthsChanged() override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt, bool doubleClick) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt) override;
    void ScrollBarAction(Qt::Orientation orientation, int action, int position) override;

    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void updateColCount();
    void updateActive();
    void dataChanged();
    void recordChanged(TField* field);
    void editingChanged();
    void updateData() override;
    bool doSelection(bool select, int direction);
    void clearSelection();
    bool isTabStop(int row);
    void moveBy(int distance);

    TDBGridMode m_gridMode = dmDelete | dmAppend | dmInsert;
    int m_titlesWidth = 100;
};

// The vertical grid as forms place it.
class TVXDBVGrid : public TVXCustomDBVGrid {
    Q_OBJECT
public:
    explicit TVXDBVGrid(QWidget* parent = nullptr)
        : TVXCustomDBVGrid(parent) {}
};
