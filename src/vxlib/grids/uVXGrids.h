#pragma once

// The library's cell grid: an owner-drawn grid of rows and columns with leading fixed (title)
// rows and columns, a current cell, a rectangular selection, an in-place text editor,
// keyboard and mouse navigation, sizing and moving of rows and columns by mouse, and scroll
// bars. The grid paints lines and backgrounds; the content of every cell is left to DrawCell.
// The data-aware grids derive from it.

#include <QAbstractScrollArea>
#include <QColor>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <vector>

class TVXCustomGrid;

// The grid's own error: bad indices, bad fixed counts, impossible size changes.
class EInvalidGridOperation : public std::runtime_error {
public:
    explicit EInvalidGridOperation(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The error texts of the grid.
namespace GridErrors {
inline const QString IndexOutOfRange = QStringLiteral("Grid index out of range");
inline const QString TooManyDeleted = QStringLiteral("Too many rows or columns deleted");
inline const QString TooLarge = QStringLiteral("Grid too large for operation");
inline const QString FixedColsTooBig = QStringLiteral("Fixed column count must be less than column count");
inline const QString FixedRowsTooBig = QStringLiteral("Fixed row count must be less than row count");
} // namespace GridErrors

enum TSWGridOption : quint16 {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
    goReceiptMode = 1u << 15,   // meaning given by the data-aware grid
};
using TSWGridOptions = quint16;

inline constexpr TSWGridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

// What DrawCell is told about a cell.
enum TSWGridDrawStateFlag : quint8 {
    gdSelected = 1u << 0,
    gdFocused = 1u << 1,
    gdFixed = 1u << 2,
};
using TSWGridDrawState = quint8;

enum class TGridState { Normal, Selecting, RowSizing, ColSizing, RowMoving, ColMoving };
enum class TGridBorderStyle { None, Single };
enum class TGridScrollBars { None, Horizontal, Vertical, Both };

// Directions for TimedScroll.
enum TGridScrollDirection : quint8 { sdLeft = 1u << 0, sdRight = 1u << 1, sdUp = 1u << 2, sdDown = 1u << 3 };
using TGridScrollDirections = quint8;

struct TGridCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A cell range, both corners included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// Geometry of one axis, computed on demand from the extents, the fixed count, the first
// scrollable cell shown and the client extent. A cell occupies its extent and is followed by
// one line width; a cell of extent 0 or less is hidden and takes no room at all.
struct TGridAxisDrawInfo {
    int EffectiveLineWidth = 0;
    int FixedBoundary = 0;        // end of the fixed cells (lines included)
    int GridBoundary = 0;         // end of the last visible cell, at most the client extent
    int GridExtent = 0;           // client extent
    int LastFullVisibleCell = 0;
    int FullVisBoundary = 0;
    int FixedCellCount = 0;
    int FirstGridCell = 0;        // LeftCol or TopRow
    int GridCellCount = 0;
    int Offset = 0;               // pixel offset of the scrollable cells (single-column grids)
    const std::vector<int>* Extents = nullptr;
    int DefaultExtent = 0;

    int Extent(int index) const
    {
        return (Extents && !Extents->empty()) ? (*Extents)[static_cast<size_t>(index)] : DefaultExtent;
    }
    // Start of a visible cell; false when it is scrolled away or hidden.
    bool CellStart(int index, int* start) const;
    // Pixel span of the visible cells among lo..hi (lines included); false when none shows.
    bool VisibleSpan(int lo, int hi, int* start, int* end) const;
    // The cell at a pixel position (its extent and its line), or -1.
    int CellAt(int pos) const;
};

struct TGridDrawInfo {
    TGridAxisDrawInfo Horz;
    TGridAxisDrawInfo Vert;
};

using TDrawFooterEvent = std::function<void(QObject* sender, int col, int row, const QRect& rect, TSWGridDrawState state)>;
using TGridKeyEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;
using TGridKeyPressEvent = std::function<void(QObject* sender, QChar& key)>;
using TNotifyEvent = std::function<void(QObject* sender)>;

// The grid's in-place editor: a borderless line edit (with an input mask when the grid gives
// one) placed over the current cell.
class TVXInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TVXInplaceEdit(TVXCustomGrid* grid);
    TVXCustomGrid* Grid() const { return m_grid; }

    // Places the editor over a cell rectangle; an empty rectangle hides it.
    void UpdateLoc(const QRect& rect);
    // Hides the window (the text stays loaded).
    void HideWindow();
    // Takes a character that the grid received while the editor was closed.
    void PostChar(QKeyEvent* event);
    // Loads the editor for the grid's current cell.
    virtual void UpdateContents();

    // Clipboard operations that honour the grid's permission to modify.
    void PasteText();
    void CutText();
    void ClearText();

protected:
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar& key);
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void handleChar(QKeyEvent* event);
    void textWasChanged();

    TVXCustomGrid* m_grid;
    bool m_loading = false;
    friend class TVXCustomGrid;
};

class TVXCustomGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TVXCustomGrid(QWidget* parent = nullptr);
    ~TVXCustomGrid() override;

    // ---- Counts and extents -------------------------------------------------------------
    int ColCount() const { return m_colCount; }
    void SetColCount(int value);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int value);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int value);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int ColWidths(int index) const;
    void SetColWidths(int index, int value);
    int RowHeights(int index) const;
    void SetRowHeights(int index, int value);
    bool HasColWidths() const { return !m_colWidths.empty(); }
    bool HasRowHeights() const { return !m_rowHeights.empty(); }
    bool TabStops(int index) const;
    void SetTabStops(int index, bool value);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int value);

    // ---- Look and behaviour -------------------------------------------------------------
    TSWGridOptions Options() const { return m_options; }
    void SetOptions(TSWGridOptions value);
    bool HasOption(TSWGridOption option) const { return (m_options & option) != 0; }
    QColor Color() const { return m_color; }
    void SetColor(const QColor& value);
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor& value);
    QColor LineColor() const { return m_lineColor; }
    void SetLineColor(const QColor& value);
    TGridBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TGridBorderStyle value);
    TGridScrollBars ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TGridScrollBars value);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool value) { m_defaultDrawing = value; viewport()->update(); }
    bool EditorMode() const { return m_editorMode; }
    void SetEditorMode(bool value);
    bool TabStop() const { return focusPolicy() == Qt::StrongFocus; }
    void SetTabStop(bool value);
    bool SaveCellExtents() const { return m_saveCellExtents; }
    void SetSaveCellExtents(bool value) { m_saveCellExtents = value; }

    // ---- Positions ----------------------------------------------------------------------
    int Col() const { return m_current.X; }
    void SetCol(int value);
    int Row() const { return m_current.Y; }
    void SetRow(int value);
    int LeftCol() const { return m_topLeft.X; }
    void SetLeftCol(int value);
    int TopRow() const { return m_topLeft.Y; }
    void SetTopRow(int value);
    TGridRect Selection() const;
    void SetSelection(const TGridRect& value);
    TGridCoord Anchor() const { return m_anchor; }
    TGridState GridState() const { return m_gridState; }
    int ColOffset() const { return m_colOffset; }
    TVXInplaceEdit* InplaceEditor() const { return m_inplaceEdit; }
    // The cell the editor was last loaded for; (-1, -1) when none.
    TGridCoord EditorCell() const { return m_inplaceCoord; }

    // ---- Operations ---------------------------------------------------------------------
    QRect CellRect(int col, int row) const;
    QRect BoxRect(int left, int top, int right, int bottom) const;
    TGridCoord MouseCoord(int x, int y) const;
    void MoveColRow(int col, int row, bool moveAnchor, bool show);
    void ShowEditor();
    void HideEditor();
    void InvalidateEditor();
    void InvalidateCell(int col, int row);
    void InvalidateCol(int col);
    void InvalidateRow(int row);
    void InvalidateGrid() { viewport()->update(); }
    void MoveColumn(int fromIndex, int toIndex);
    void MoveRow(int fromIndex, int toIndex);
    int VisibleColCount() const;
    int VisibleRowCount() const;
    virtual void DeleteColumn(int col);
    virtual void DeleteRow(int row);
    // Ends a sizing, moving or selecting drag (mouse capture lost, or a cancel request).
    void CancelMode();
    // One tick of the drag timer (60 ms while selecting or moving).
    void ScrollTimerTick();
    bool ScrollTimerActive() const { return m_scrollTimer.isActive(); }

    // ---- Events -------------------------------------------------------------------------
    TDrawFooterEvent OnDrawFooter;
    TGridKeyEvent OnKeyDown;
    TGridKeyEvent OnKeyUp;
    TGridKeyPressEvent OnKeyPress;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    // The grid's own key handling, also reached from its editor.
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar& key);
    virtual void KeyUp(int& key, Qt::KeyboardModifiers shift);

    // The hooks the editor consults.
    virtual bool CanEditAcceptKey(QChar key);
    virtual bool CanGridAcceptKey(int key, Qt::KeyboardModifiers shift);
    virtual bool CanEditModify();
    virtual QString GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const QString& value);
    // An input mask in Qt's syntax; empty for none.
    virtual QString GetEditMask(int col, int row);
    // The editor's maximum length: 0 for none; -1 makes the text read-only.
    virtual int GetEditLimit();

    // What the grid computes for painting and hit testing.
    void CalcDrawInfo(TGridDrawInfo& info) const;
    TGridCoord CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const;
    bool IsActiveControl() const;

    QSize sizeHint() const override;

protected:
    // ---- Overridable operations ---------------------------------------------------------
    virtual void CalcSizingState(const QPoint& pt, TGridState& state, int& index, int& sizingPos,
                                 int& sizingOfs, const TGridDrawInfo& info);
    // The sizing a press at `pt` would start (Normal off the sizing edges).
    TGridState SizingStateAt(const QPoint& pt);
    virtual TVXInplaceEdit* CreateEditor();
    // The focus left the cell editor for a control outside the grid. The cell grid hides the
    // editor; the data-aware grids also write the typed text into the field.
    virtual void EditorFocusLeft();
    virtual bool CanEditShow();
    virtual void DrawCell(QPainter& painter, int col, int row, const QRect& rect, TSWGridDrawState state);
    virtual bool SelectCell(int col, int row);
    virtual void AdjustSize() {}
    virtual void ColumnMoved(int fromIndex, int toIndex);
    virtual void RowMoved(int fromIndex, int toIndex);
    virtual void DrawFooter(int col, int row, const QRect& rect, TSWGridDrawState state);
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void TopLeftChanged();
    virtual void TimedScroll(TGridScrollDirections directions);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual bool BeginColumnDrag(int& origin, int& destination, const QPoint& pt);
    virtual bool BeginRowDrag(int& origin, int& destination, const QPoint& pt);
    virtual bool CheckColumnDrag(int& origin, int& destination, const QPoint& pt);
    virtual bool CheckRowDrag(int& origin, int& destination, const QPoint& pt);
    virtual bool EndColumnDrag(int& origin, int& destination, const QPoint& pt);
    virtual bool EndRowDrag(int& origin, int& destination, const QPoint& pt);

    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt, bool doubleClick);
    virtual void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& pt);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pt);
    virtual void DoMouseWheel(int delta, Qt::KeyboardModifiers shift);
    virtual void Click();
    virtual void DblClick();
    virtual void Paint(QPainter& painter, const QRect& clip);
    // Vertical and horizontal scroll bar: ranges, positions and actions.
    virtual void UpdateScrollRange();
    virtual void UpdateScrollPos();
    virtual void ScrollBarAction(Qt::Orientation orientation, int action, int position);

    // Helpers for descendants.
    // A descendant that paints every cell itself turns off the grid's own cell background and
    // focus rectangle.
    void SetCellBackgroundPainting(bool value) { m_cellBackground = value; }
    void MoveCurrent(int col, int row, bool moveAnchor, bool show);
    void MoveAnchor(const TGridCoord& newAnchor);
    void FocusCell(int col, int row, bool moveAnchor);
    void MoveTopLeft(int left, int top);
    void ClampInView(const TGridCoord& coord);
    void UpdateEdit();
    void HideEdit();
    void ChangeSize(int newColCount, int newRowCount);
    void InvalidateRect(const TGridRect& rect);
    void SelectionMoved(const TGridRect& oldSel);
    bool IsEditorShowing() const;

    // Qt events.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool event(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // The last pointer position seen over the grid (viewport coordinates).
    QPoint LastMousePos() const { return m_lastMousePos; }
    ulong LastLeftClickTime() const { return m_lastLeftClickTime; }

private:
    friend class TVXInplaceEdit;

    void initializeGrid();
    void checkIndex(int index, int count) const;
    void setFixedCount(int& fixed, int value, int count, const QString& tooBig);
    // The current cell, the anchor and the editor's cell follow a moved column or row.
    void shiftPositions(int TGridCoord::*axis, int fromIndex, int toIndex);
    bool storeExtent(std::vector<int>& extents, int count, int defaultExtent, int index, int value);
    void drawLinesArea(QPainter& p, const QRect& area, int firstCol, int lastCol, int firstRow, int lastRow,
                       int x0, int y0, bool vertOn, bool horzOn, const QColor& offColor, const TGridDrawInfo& di);
    void drawCellsArea(QPainter& p, const QRect& clip, const QRect& area, int firstCol, int lastCol, int firstRow,
                       int lastRow, int x0, int y0, const QColor& areaColor, bool fixed, const TGridDrawInfo& di);
    void drawFocusRect(QPainter& p, const QRect& rect);
    void drawDragLine(QPainter& p, const TGridDrawInfo& di);
    QRect dragLineRect(const TGridDrawInfo& di) const;
    void invalidateDragLine();
    void exitControl();
    void repositionEditor();
    void moveAndScroll(const QPoint& pt, const TGridDrawInfo& di);
    void moveColOffset(int offset);
    int scrollBarPos(int topLeft, int fixedCount, int maxTopLeft) const;
    void editorKeyHandled();
    void showEditorChar(QKeyEvent* event);
    void setScrollBarValues(QScrollBar* bar, int min, int max, int value);

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 30;
    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    std::vector<bool> m_tabStops;
    int m_gridLineWidth = 1;
    TSWGridOptions m_options = DefaultGridOptions;
    QColor m_color;
    QColor m_fixedColor;
    QColor m_lineColor;
    TGridBorderStyle m_borderStyle = TGridBorderStyle::Single;
    TGridScrollBars m_scrollBars = TGridScrollBars::Both;
    bool m_defaultDrawing = true;
    bool m_editorMode = false;
    bool m_saveCellExtents = true;
    bool m_cellBackground = true;

    TGridCoord m_current;
    TGridCoord m_anchor;
    TGridCoord m_topLeft;
    int m_colOffset = 0;
    TGridCoord m_inplaceCoord{-1, -1};
    TGridState m_gridState = TGridState::Normal;
    int m_sizingIndex = 0;
    int m_sizingPos = 0;
    int m_sizingOfs = 0;
    int m_moveIndex = 0;
    int m_movePos = 0;
    bool m_dragLineShown = false;
    bool m_canEditModify = true;
    QPoint m_lastMousePos;
    ulong m_lastLeftClickTime = 0;
    int m_scrollRangeDepth = 0;
    bool m_settingBars = false;
    bool m_focusFromEditor = false;

    TVXInplaceEdit* m_inplaceEdit = nullptr;
    QTimer m_scrollTimer;
};
