#pragma once

// The base of the query and statistics result windows: the result rows (ADOQueryBill) in a
// read-only grid whose columns come from the window's grid layout, a footer row of sums under
// it, the number of rows, the readable condition, printing and preview with a page header of
// the library's name and the condition, sorting by a title click, and help.
//
// A descendant names itself with its form name (objectName, such as "FrmQryBorrow"), which
// finds its layout code in ModuleTable. Its InitForm calls the base first, then sets HelpTopic
// and its footer (DBGridEh1Footer) and runs its statement on ADOQueryBill with Condition. Its
// BtFindClick calls the base first, which empties Condition, then asks for a new condition and
// runs the statement again. Launchers set Condition and ConditionCaption and show the window
// modally.
//
// A descendant whose result can be large reads it a page at a time: it names the result's key
// (ADOQueryBill->SetPaging("Id")) and orders by result columns. The grid then reads on as the
// operator scrolls; the count, the footer's sums and the printout cover every row, and a title
// click on a result not read to its end runs the query again in the new order.

#include "uBaseD.h"
#include "uDbEngine.h"

#include <QString>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTableView;
class QToolBar;
class QToolButton;
class TDataSetModel;
class TDataSource;
class TGridPrinter;
class TKeptColumnsLayout;
class TLayoutGrid;
class TSqlDataSet;
class TTableFooter;

// The second line of the printed header. Each query window starts with it empty; the
// statistics windows set it when they become active (FormActivate).
extern QString PrintTitle;

class TMDIBaseQuery : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TMDIBaseQuery(QWidget* parent = nullptr);
    ~TMDIBaseQuery() override;

    QString TableCode;           // the layout code ModuleTable gives for the window's name
    TSqlCondition Condition;     // the condition of the current query
    QString ConditionCaption;    // the readable condition, shown in LbCaption and printed

    // Colours, the condition caption and the columns of the window's layout. A window without
    // a ModuleTable row gets no columns.
    void InitForm() override;

    // Keeps a new condition caption and shows it.
    void SetConditionCaption(const QString& caption);
    // Builds the grid's columns from the layout code again.
    void SetupGrid();
    TLayoutGrid& GridLayout();

    // The search button: the base empties Condition.
    virtual void BtFindClick();
    // The help topic through the message seam.
    virtual void BtHelpClick();
    // Runs whenever the window becomes active; nothing in the base.
    virtual void FormActivate();
    // "打印报表": the print dialog, then the grid with its footer.
    void N1Click();
    // "打印预览": the preview window of the same printout.
    void N4Click();
    // "导出Excel": the grid's shown columns and every row to an .xlsx file the operator names,
    // then opened.
    virtual void N7Click();
    // "界面保存": the grid's widths and order into the layout.
    void NSaveLayoutClick();
    // "界面控制": the layout dialog; the columns are built again when it saved.
    void NEditLayoutClick();
    // A click on a column title sorts the rows by its field, ascending.
    void DBGridEh1TitleClick(int column);
    // After the query opened: the number of rows (of them all, also those not read yet), and
    // with it the footer's sums, read in the background ("…" until they are there).
    virtual void ADOQueryBillAfterOpen();
    // Sets up the page header of the printout (library name, PrintTitle, condition caption)
    // and its footer row from the grid's.
    void PreparePrint();
    // Closing closes the query.
    void done(int result) override;

    // Data.
    TSqlDataSet* ADOQueryBill;
    TDataSource* DataSource1;
    TDataSetModel* DBGridEh1Model;
    TGridPrinter* PrintDBGridEh1;

    // Controls.
    QToolBar* ToolBar1;
    QToolButton* BtFind;
    QToolButton* BtPrint;
    QToolButton* BtInterface;
    QToolButton* BtExit;
    QToolButton* BtHelp;
    QMenu* PopupMenu1;      // print menu
    QAction* N1;            // 打印报表
    QAction* N4;            // 打印预览
    QAction* N7;            // 导出Excel
    QMenu* PopupMenu2;      // layout menu
    QAction* NSaveLayout;   // 界面保存
    QAction* NEditLayout;   // 界面控制
    QFrame* Panel1;
    QLabel* LbCaption;
    QTableView* DBGridEh1;
    TTableFooter* DBGridEh1Footer;
    QFrame* Panel2;
    QLabel* Label1;         // 共
    QLabel* LbQty;
    QLabel* Label2;         // 条记录

protected:
    bool event(QEvent* event) override;

private:
    void showCount();
    std::unique_ptr<TSqlDataSet> m_query;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TGridPrinter> m_printer;
    std::unique_ptr<TKeptColumnsLayout> m_layout;
};
