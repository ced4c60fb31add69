#pragma once

// The base of the pickers: the operator searches a table and chooses one row, whose code (and
// name) the picker hands back.
//
// Calling a picker: create the descendant, optionally preset ResultCode with a search text,
// show it modally, read ResultCode (and ResultName) after it closes. An empty ResultCode means
// nothing was chosen; every way of leaving without choosing empties both.
//
// A descendant supplies the rows of a search in RunSearch (for the text of Edit1 and its
// FindMode) and may fill the mode menu PopupMenu1. The rows' columns are found by field name,
// without regard to letter case: "code" gives ResultCode and "Name" gives ResultName.

#include "uBaseD.h"
#include "uDataSetModel.h"

#include <memory>

class QAbstractItemModel;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;

class TFrmFindCode : public TFrmBaseD {
    Q_OBJECT
public:
    // The header role under which a rows model may name the field of a column; without it the
    // field name of an SQL query model, and else the column title, is used.
    static constexpr int FieldNameRole = TDataSetModel::FieldNameRole;
    // The header role under which a rows model may give a column's width in pixels.
    static constexpr int ColumnWidthRole = Qt::UserRole + 2;

    explicit TFrmFindCode(QWidget* parent = nullptr);
    ~TFrmFindCode() override;

    void InitForm() override;
    // Leaving without choosing empties ResultCode and ResultName.
    void reject() override;

    int FindMode = 0;        // 0 by code, 1 by name, 2 by class
    QString ResultCode;      // in: a search text (optional); out: the chosen code, empty if none
    QString ResultName;      // out: the chosen name when the grid shows more than one column

    QToolBar* ToolBar1;
    QToolButton* TbCaption;  // the current search mode; drops down PopupMenu1
    QMenu* PopupMenu1;       // the search modes, filled by descendants
    QLineEdit* Edit1;        // the search text
    QTableView* DBGrid1;
    QFrame* Panel2;
    QPushButton* BtAdd;      // 增加(&A)
    QPushButton* BtConfirm;  // 确定(&C)
    QPushButton* BtCancel;   // 退出(&E)

    // The rows shown now; null before the first search and after cancelling.
    QAbstractItemModel* Rows() const { return m_rows.get(); }
    // Index of the column holding `field` (matched without regard to case); -1 when none.
    int FieldColumn(const QString& field) const;
    // Runs the search for the text of Edit1 and shows its rows, the first one current. A text
    // the database cannot store (a NUL character pasted in) is refused with a message naming
    // the box, and a text SearchRefusal refuses is refused naming the box and its limit; the box
    // then gets back the text of the last search, keeps the focus, and the rows stay.
    void Search();

protected:
    // The rows matching `text` in the current FindMode; null for none. The picker owns them.
    virtual std::unique_ptr<QAbstractItemModel> RunSearch(const QString& text);
    // The refusal of a text the current FindMode does not search (one longer than the columns
    // it looks in); nothing refused when it may run. The base refuses none.
    virtual TSearchText::TRefusal SearchRefusal(const QString& text) const;

    bool FormEventFilter(QObject* watched, QEvent* event) override;

    virtual bool Edit1KeyDown(QKeyEvent* event);
    virtual bool DBGrid1KeyPress(QKeyEvent* event);
    virtual void BtConfirmClick();
    virtual void BtCancelClick();
    // No action in the base; descendants add a new record through their editor.
    virtual void BtAddClick();

private:
    void setRows(std::unique_ptr<QAbstractItemModel> rows);
    int currentRow() const;
    int visibleColumnCount() const;

    std::unique_ptr<QAbstractItemModel> m_rows;
    QString m_searched;   // the text of the last search
};

// Shows a picker with `preset` as its search text; the chosen code, or empty.
QString RunPicker(TFrmFindCode& picker, const QString& preset);
// Shows a picker without search text; the chosen code goes into `box`, and the focus returns to
// the box either way. False when nothing was chosen.
bool RunPickerInto(TFrmFindCode& picker, QLineEdit* box);
