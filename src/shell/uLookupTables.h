#pragma once

// The base of the small editors of one-column lookup tables (suppliers, shelf locations,
// departments...): a button per table on the left, the table's caption above an editable grid,
// and add, save and delete below it.
//
// The grid's columns come from every layout row of the table's name (TableStructure.TableCode
// = the table), visible or not, in their order: the row's field, its caption (centred) and
// width. A table without layout rows shows a grid without columns. Rows are posted straight to
// the table: no transaction, no test for values given twice. A value is posted without the
// blanks around it, as the editors save theirs; one longer than its column takes is refused
// before the post, naming the column and the limit ("输入的语系超过50个字符！"), and an engine's
// refusal shows the engine's text; either keeps the row for correction.
//
// Keys: Enter moves to the next column; in the last one it posts the row and goes to the next
// row, appending one after the last (with an empty Code it goes back to the Code column). F2
// appends, F3 saves, F4 deletes without a question; Delete in the grid and the popup's "删除记录"
// ask first. Esc closes.

#include "uBaseD.h"

#include <QList>
#include <QString>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TDataSetModel;
class TDataSource;
class TSqlDataSet;
class TTableViewLayout;

// One table of the editor: its button's name and caption, the word above the grid and the
// table (a plain name from the program's code).
struct TLookupTable {
    const char* button;
    QString caption;
    QString title;
    QString table;
};

class TFrmLookupTables : public TFrmBaseD {
    Q_OBJECT
public:
    // The first table is shown on show; `exitCaption` is the caption of the close button.
    TFrmLookupTables(const QList<TLookupTable>& tables, const QString& exitCaption, QWidget* parent = nullptr);
    ~TFrmLookupTables() override;

    QString CurrentTable;   // the table on display

    void InitForm() override;
    // Shows `table` (one of the editor's): its caption above the grid, then OpenTable.
    void SelectTable(const QString& table);
    // Builds the grid's columns from the table's layout rows and reads its rows.
    void OpenTable();
    // The base keys (Esc closes), F2, F3, F4.
    bool FormKeyDown(QKeyEvent* event) override;

    void BtAddClick();
    void BtSaveClick();
    void BtDeleteClick();
    // The question, then the delete.
    void N2Click();
    // Enter in the grid (in a cell or on it).
    void DBGrid1EnterKey();

    // The button of a table; null for a table the editor does not have.
    QToolButton* TableButton(const QString& table) const;

    TSqlDataSet* AdoqData;
    TDataSource* DSData;
    TDataSetModel* DBGrid1Model;
    QFrame* Panel1;          // the table buttons
    QToolButton* SBtExit;
    QFrame* Panel3;          // the caption of the table
    QLabel* LbTitle;
    QTableView* DBGrid1;
    QFrame* Panel4;          // add, save, delete
    QPushButton* BtAdd;
    QPushButton* BtSave;
    QPushButton* BtDelete;
    QMenu* PopupMenu1;
    QAction* N1;             // 增加记录
    QAction* N2;             // 删除记录

public slots:
    void done(int result) override;

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;
    // F2, F3 and F4 wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TEnterDelegate;
    void closeData();
    // The model column of the grid's first / next shown column.
    int shownColumn(int visual) const;

    QList<TLookupTable> m_tables;
    QList<QToolButton*> m_buttons;
    std::unique_ptr<TSqlDataSet> m_data;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TTableViewLayout> m_layout;
};
