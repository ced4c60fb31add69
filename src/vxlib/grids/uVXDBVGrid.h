#pragma once

// The vertical record grid: one record of a data set shown as a form, the fields running down
// as rows (title column, then one data column). It is built on the cell grid like the
// horizontal data-aware grid and shares that grid's columns, bookmark list, cell editor and
// candidate pad; what differs is kept here: the fixed orientation, the record moves governed by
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

inline constexpr TDBVGridOptions DefaultDBVGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize
                                                         | dgColLines | dgRowLines | dgTabs | dgConfirmDelete
                                                         | dgCancelOnExit;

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

class TVXCustomDBVGrid : public TVXCustomGrid,
                         public TVXColumnsHost,
                         public TDataCellEditHost,
                         public TGridLinkHost {
    Q_OBJECT
public:
    explicit TVXCustomDBVGrid(QWidget* parent = nullptr);
    ~TVXCustomDBVGrid() override;

    // ---- Properties ----------------------------------------------------------------------
    TDataSource* DataSource() const { return m_dataLink->DataSource(); }
    void SetDataSource(TDataSource* value);
    TDBVGridDataLink* DataLink() const { return m_dataLink.get(); }
    TDBVGridOptions DBOptions() const { return m_dbOptions; }
    void SetDBOptions(TDBVGridOptions value);
    bool HasDBOption(TVXDBGridOption option) const { return (m_dbOptions & option) != 0; }
    TDBGridMode DBGridMode() const { return m_gridMode; }
    void SetDBGridMode(TDBGridMode value) { m_gridMode = value; }
    int TitlesWidth() const { return m_titlesWidth; }
    void SetTitlesWidth(int value);
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont& value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    TImeMode ImeMode() const { return m_imeMode; }
    void SetImeMode(TImeMode value) { m_imeMode = value; }
    QString ImeName() const { return m_imeName; }
    void SetImeName(const QString& value) { m_imeName = value; }
    TVXDBVGridColumns& Columns() { return *m_columns; }
    TDBVGridBookmarkList& Bookmarks() { return *m_bookmarks; }
    TField* SelectedField();
    int SelectedIndex() const { return Row() - m_indicatorOffset; }
    void SetSelectedIndex(int value) { MoveFieldRow(value + m_indicatorOffset); }
    TVColumn* CurrentColumn() const;
    int TitleOffset() const { return m_titleOffset; }
    int IndicatorOffset() const { return m_indicatorOffset; }
    // The grid's candidate pad (for IMEControl rows).
    TGridCandidatePad* CandidatePad() const { return m_pad.get(); }

    // ---- Locks ---------------------------------------------------------------------------
    void BeginUpdate() { ++m_updateLock; }
    void EndUpdate() { --m_updateLock; }
    void BeginLayout();
    void EndLayout();

    // ---- Operations ----------------------------------------------------------------------
    virtual void DefineFieldMap();
    virtual bool HighlightCell(TSWGridDrawState state);
    virtual void LayoutChanged();
    virtual void LinkActive(bool value);
    virtual void Scroll(int distance);
    virtual void SetColumnAttributes();
    // The current field row becomes this grid row (clamped to the field rows).
    void MoveFieldRow(int row);
    void TabField(bool forward);
    bool NextRecord(bool select);
    void PriorRecord(bool select);
    // Asks before a delete: false without dmDelete or when the operator refuses.
    bool DeletePrompt();
    // The default action of the editor's button, or OnEditButtonClick.
    virtual void EditButtonClick();
    // A candidate of the pad was picked (hot index; 0: none).
    void CandidatePicked(int hotIndex);

    // ---- Events --------------------------------------------------------------------------
    TDBVGridClickEvent OnCellClick;
    TDBVGridClickEvent OnTitleClick;
    TNotifyEvent OnColEnter;
    TDBVGridColExitEvent OnColExit;
    TColumnMovedEvent OnColumnMoved;
    TDrawDataCellEvent OnDrawDataCell;
    TDBVGridDrawColumnCellEvent OnDrawColumnCell;
    TNotifyEvent OnEditButtonClick;
    TCellTextChangeEvent OnCellTextChange;
    TCellImeCodeEvent OnCellImeCode;
    THotKeyHintEvent OnHotKeyHint;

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
    void HostColumnChanged(TVXColumn* column) override;
    void HostLayoutChanged() override { LayoutChanged(); }
    void HostBeginLayout() override { BeginLayout(); }
    void HostEndLayout() override { EndLayout(); }
    void HostInvalidate() override { viewport()->update(); }

    // ---- The cell editor's host ----------------------------------------------------------
    TVXColumn* CellEditColumn() override { return CurrentColumn(); }
    TField* CellEditField() override { return SelectedField(); }
    bool CellEditCanModify() override { return CanEditModify(); }
    bool CellEditGridReadOnly() const override { return m_readOnly; }
    TDataLink* CellEditLink() const override { return m_dataLink.get(); }
    TImeMode CellEditImeMode() const override { return m_imeMode; }
    void CellEditStored(const QString& text) override;
    void CellEditButton() override { EditButtonClick(); }
    TGridCandidatePad* CellEditPad() const override { return m_pad.get(); }
    void CellEditTextChanged(const QString& text) override { CellTextChange(text); }
    void CellEditHint(const QString& hint) override { HotKeyHint(hint); }

    // ---- Cell grid hooks -----------------------------------------------------------------
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;
    bool CanEditAcceptKey(QChar key) override;
    bool CanEditModify() override;
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString& value) override;
    QString GetEditMask(int col, int row) override;
    int GetEditLimit() override;

protected:
    friend class TDBVGridInplaceEdit;

    void LinkActiveChanged(bool active) override { LinkActive(active); }
    void LinkDataChanged() override { dataChanged(); }
    void LinkScrolled(int distance) override { Scroll(distance); }
    void LinkFocusField(TField* field, bool& handled) override;
    void LinkEditingChanged() override { editingChanged(); }
    void LinkLayoutChanged() override;
    void LinkRecordChanged(TField* field) override { recordChanged(field); }
    TField* LinkEditField() override { return SelectedField(); }
    QString LinkEditText() const override { return m_editText; }

    virtual void CellClick(TVColumn* column);
    virtual void ColEnter();
    virtual void ColExit(bool& canExit);
    virtual void TitleClick(TVColumn* column);
    virtual void HotKeyHint(const QString& hint);
    virtual void CellTextChange(const QString& text);
    virtual void CellImeCode(int itemIndex, QString& code);

    TVXInplaceEdit* CreateEditor() override;
    bool CanEditShow() override;
    void DrawCell(QPainter& painter, int col, int row, const QRect& rect, TSWGridDrawState state) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void RowMoved(int fromIndex, int toIndex) override;
    void ColWidthsChanged() override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt, bool doubleClick) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt) override;
    void ScrollBarAction(Qt::Orientation orientation, int action, int position) override;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void EditorFocusLeft() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void internalLayout();
    void updateColCount();
    void updateActive();
    void dataChanged();
    void recordChanged(TField* field);
    void editingChanged();
    void updateData();
    bool doSelection(bool select, int direction);
    void clearSelection();
    bool canModifyDataSet() const;
    bool isTabStop(int row);
    void moveBy(int distance);
    void writeCellText(QPainter& p, const QRect& rect, int offset, const QString& text, Qt::Alignment alignment);
    void guarded(const std::function<void()>& handler);
    void applyImeMode();

    std::unique_ptr<TDBVGridDataLink> m_dataLink;
    std::unique_ptr<TVXDBVGridColumns> m_columns;
    std::unique_ptr<TDBVGridBookmarkList> m_bookmarks;
    std::unique_ptr<TVXGridIMEPad> m_pad;
    TDBVGridOptions m_dbOptions = DefaultDBVGridOptions;
    TDBGridMode m_gridMode = dmDelete | dmAppend | dmInsert;
    int m_titlesWidth = 100;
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
};

// The vertical grid as forms place it.
class TVXDBVGrid : public TVXCustomDBVGrid {
    Q_OBJECT
public:
    explicit TVXDBVGrid(QWidget* parent = nullptr)
        : TVXCustomDBVGrid(parent) {}
};
