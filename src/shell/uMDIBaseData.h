#pragma once

// The base of the maintenance list windows (books, periodicals, publishers, orders, write-offs,
// readers, reader types): the rows of one table in a read-only grid whose columns come from the
// window's layout, and one tool bar for them all: add, edit, delete, find, reports and export,
// the layout menu, help and close.
//
// A descendant names itself with its form name (objectName, such as "FrmBookPubData"), which
// finds its layout code in ModuleTable. Its constructor sets DataTable (the table its rows come
// from; the delete removes the current row from it by Code). Its InitForm calls the base
// first, then sets its statement on ADOqData (SetSelect or SetSQL, with its order), ReportFile
// and HelpTopic, and calls OpenData. ADOqData reads its rows a page at a time by Id: the first
// screen at once, more as the operator scrolls or a locate needs them; the footer's count and
// sums cover every row.
//
// The grid is reached through DBGrid1 (TListGrid): its layout columns, titles, footer and
// events. It is the library's data-aware grid (DBGrid1Grid), so its title menu (the export,
// chart and column dialogs, 数据定位, 全部选定 and 清除所选), find box (Ctrl+F) and row marks
// (numpad +, Ctrl+Enter) work on every list. " 删除(&D)" deletes the marked rows when there are
// marks, else the current row.
//
// The delete is the list's rules' (ListDelete: its table, key, guard and refusal): CanDelete says
// the rules' first refusal for the current row before the question; after it the rows go through
// the guarded delete (TRowGuard::Delete) in one transaction: the list's refusal and each row's
// asked again once the rows are locked (another workstation may have lent a copy or catalogued a
// book meanwhile), then the guard's changes, BeforeDelete and the delete. A refusal is said in
// the rules' words (for marked rows, after the name of the row refused) and nothing is deleted;
// an engine error says "删除出错！".

#include "uBaseD.h"
#include "uDbEngine.h"
#include "uRowGuard.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class TDataSource;
class TListGrid;
class TMDIBaseData;
class TSqlDataSet;
class TVXDBGrid;

// What the list windows print and export with. The report engine and the Excel exporter fill
// it at start-up; while an entry is empty its menu entries stay disabled.
enum class TReportAction { Preview, Print, Design };
struct TListOutputs {
    // Runs the report template `templatePath` over every row of the list.
    std::function<void(TMDIBaseData& list, const QString& templatePath, TReportAction action)> RunReport;
    // Exports the list's visible columns (DBGrid1->VisibleColumns()) and every row.
    std::function<void(TMDIBaseData& list)> ExportExcel;
};
TListOutputs& ListOutputs();
// Puts the Excel export of the list's shown columns and rows into ListOutputs (at start-up).
void InstallListExcelExport();

class TMDIBaseData : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TMDIBaseData(QWidget* parent = nullptr);
    ~TMDIBaseData() override;

    QString TableCode;    // the layout code ModuleTable gives for the window's name
    QString KeyField;     // the key field of the layout; handed to the edit dialogs
    QString ReportFile;   // the report template under report/ of the program folder
    QString LastCode;     // the Code to locate again after the list is read again
    QString SortField;    // the field whose column title carries the sort mark

    // The rows are read a page at a time; the size of a page, and the most rows the list holds
    // (the window of TSqlDataSet::SetWindowRows).
    int PageSize = 200;
    int WindowRows = 4000;
    // The text columns a title click orders as a librarian reads them (by pinyin): titles,
    // names, publishers, authors... Descendants add the columns of their own that hold names.
    QStringList ReadingOrderFields{QStringLiteral("Name"),      QStringLiteral("YName"),      QStringLiteral("BName"),
                                   QStringLiteral("RName"),     QStringLiteral("Writer"),     QStringLiteral("Translator"),
                                   QStringLiteral("Publisher"), QStringLiteral("Supplier"),   QStringLiteral("Department"),
                                   QStringLiteral("Addr"),      QStringLiteral("LinkMan"),    QStringLiteral("Remarks")};

    // Colours, then the layout's columns. A window without a ModuleTable row keeps an empty
    // grid (a silent abort ends the show handling).
    void InitForm() override;

    // May the current row be deleted? The base says the first refusal of ListDelete's rules for
    // the current row (for no row, the list's own refusal only), naming the row when it is one of
    // the marked rows; a descendant may check more.
    virtual bool CanDelete();
    // Runs inside the delete's transaction before the row whose key is `key` is deleted (a list
    // with rows only), once the row is locked and the guard let it go; the base does nothing.
    virtual void BeforeDelete(const QString& key);
    // The base reads the list again; descendants open their edit dialog first and locate the
    // saved row after.
    virtual void BtAddClick();
    virtual void BtEditClick();
    // The base does nothing; descendants ask for a condition and read the list again.
    virtual void BtFindClick();
    // Asks, deletes the current row in one transaction, locates the row after it.
    void BtDeleteClick();
    virtual void BtHelpClick();

    // 报表预览, 报表打印, 报表设计 and 导出Excel, through ListOutputs().
    void NPreviewClick();
    void NPrintClick();
    void NDesignClick();
    void NExcelClick();
    // "保存界面": the grid's widths and order into the layout.
    void N1Click();
    // "显示控制": the layout dialog; the columns are built again when it saved.
    void N2Click();

    // Double click presses " 修改(&M)"; Esc in the grid closes.
    void DBGrid1DblClick();
    bool DBGrid1KeyDown(QKeyEvent* event);
    // Sorts by the clicked column: ascending, then alternating; its title cell shows ▲ or ▼
    // after the title (the title the column gives the exports stays its own).
    void DBGrid1TitleClick(int column);

    // Builds the grid's columns from the layout code again; the sort mark is gone.
    void SetupGrid();
    // Opens ADOqData (a page at a time by Id) and puts the footer's sums into its totals.
    void OpenData();
    // Reads the list again and moves to the row whose Code is `code` (any letter case).
    void RequeryAndLocate(const QString& code);
    // The Code of the current row; empty for an empty list.
    QString CurrentCode() const;
    // The list is open and holds a row.
    bool HasRows() const;
    // Shows or hides a button of the tool bar (the bar, not the button, decides whether a
    // button in it is shown).
    void SetToolButtonVisible(QToolButton* button, bool visible);
    // The report template's path: report/ReportFile in the program's folder.
    QString ReportPath() const;
    // The quick search of a descendant in Panel1 (shown): a label, the search box and its
    // button, all named as the lists name them; the row, for what the descendant adds after it.
    // The box passes its keys to the window.
    QHBoxLayout* AddQuickSearch(const QString& caption, const QString& buttonCaption, const QString& hint, int boxWidth,
                                QLabel** label, QLineEdit** box, QToolButton** button);
    // A descendant's 增加 (add) and 修改: its edit dialog for a new row or the current one, then
    // the list read again on the row the dialog saved last, else on the row that was current.
    // The dialog has AddMode, KeyField, KeyValue and LastSavedCode.
    template <class TDialog>
    void EditInDialog(bool add)
    {
        if (!add && !HasRows())
            return;
        LastCode = CurrentCode();
        {
            TDialog dlg(this);
            dlg.AddMode = add ? 1 : 2;
            if (!add) {
                dlg.KeyField = KeyField.isEmpty() ? QStringLiteral("Code") : KeyField;
                dlg.KeyValue = LastCode;
            }
            dlg.exec();
            if (!dlg.LastSavedCode.isEmpty())
                LastCode = dlg.LastSavedCode;
        }
        RequeryAndLocate(LastCode);
    }

    // Data.
    TSqlDataSet* ADOqData;
    TDataSource* DSData;
    TSqlDataSet* Adoqtemp;   // scratch query of the descendants
    TListGrid* DBGrid1;
    // The data-aware grid DBGrid1 shows the rows in (its title menu, find box and marks).
    TVXDBGrid* DBGrid1Grid;

    // Controls.
    QFrame* Panel1;   // top: descendants' search controls
    QFrame* Panel2;
    QFrame* Panel3;   // bottom
    QToolBar* ToolBar1;
    QToolButton* BtHelp;
    QToolButton* BtAdd;
    QToolButton* BtEdit;
    QToolButton* BtDelete;
    QToolButton* BtFind;
    QToolButton* BtPrint;
    QToolButton* BtInterface;
    QToolButton* BtExit;
    QMenu* PopupMenu1;    // the layout menu
    QAction* N1;          // 保存界面
    QAction* N2;          // 显示控制
    QMenu* PopupMenu2;    // the report menu
    QAction* NPreview;    // 报表预览
    QAction* NPrint;      // 报表打印
    QAction* NDesign;     // 报表设计
    QAction* NExcel;      // 导出Excel

protected:
    // The table the rows come from: a plain name from the program's code.
    QString DataTable;
    // The column the base's ListDelete finds the rows by: "Code", or "Id" for a table whose
    // rows have no code.
    QString DeleteKey = QStringLiteral("Code");
    // What the delete asks again for each row inside its transaction, once the row is locked
    // (what CanDelete checked, now that no other workstation can change the answer), and what
    // it changes before BeforeDelete, for the base's ListDelete; the base: nothing.
    virtual TDeleteGuard DeleteGuard() const;
    // The list's delete as its rules describe it. The base: DataTable by DeleteKey with
    // DeleteGuard, for a list whose rules have no delete of their own.
    virtual TListDelete ListDelete() const;
    // The question asked before a delete.
    virtual QString DeleteQuestion() const;
    // The question asked before the marked rows are deleted; the base: DeleteQuestion for one
    // row, their number for several.
    virtual QString MarkedDeleteQuestion(int rows) const;

private:
    // The current row's key (ListDelete's key column), as text and as the field's value.
    QString currentKey() const;
    QVariant currentKeyValue() const;
    // " 删除(&D)" with marked rows: CanDelete for each, one question, then the guarded delete of
    // them all; a refusal or error leaves them all. A row refused is named (ListDelete's name
    // columns) before why it must stay, since it need not be the current one.
    void deleteMarked();
    // The list's delete (ListDelete, with BeforeDelete after the guard's changes) of the rows
    // whose key is one of `keys` (none: an empty transaction); a refusal or error said, the
    // refused row named when `nameRow`. True when they are gone (also those another workstation
    // deleted meanwhile).
    bool deleteRows(const QVariantList& keys, bool nameRow);
    void runReport(TReportAction action);
    void enableOutputs();

    std::unique_ptr<TSqlDataSet> m_data;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TSqlDataSet> m_temp;
    std::unique_ptr<TListGrid> m_grid;
    bool m_checkingMarks = false;   // CanDelete runs for each of the marked rows
};
