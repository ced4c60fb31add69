#pragma once

// The circulation desk base: the reader and item boxes with their keys, the reader's boxes and
// photo, the work list grid built from the mode's layout code, the tool bar with its function
// keys, and the rule for closing with unsaved lines. The rules themselves live in TDeskRules;
// a desk adds its modes, captions, pickers and lists.

#include "uBaseD.h"
#include "uCirculation.h"

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;
class TLayoutGrid;
class TWorkListModel;

class TMDIBase : public TFrmBaseD {
    Q_OBJECT
public:
    TMDIBase(const TItemKind& kind, QWidget* parent = nullptr);
    ~TMDIBase() override;

    // The layout code of the current mode.
    QString TableCode() const { return m_rules.tableCode(); }
    void InitForm() override;
    // Handles the code in the item box in the current mode.
    virtual void ProcessBookCode();
    // May the work list be saved (says the refusal).
    virtual bool CheckSave();
    // Loads the reader of the reader box and the work list of the mode.
    virtual void LoadReader();
    // Rebuilds the work-list columns from the layout code.
    virtual void SetupGrid(const QString& tableCode);

    // A work list that is not empty asks "数据未存盘，是否退出？".
    bool CloseQuery() override;

    // Changes the mode: clears the desk and rebuilds the grid.
    virtual void SetMode(TDeskMode mode);

    // Buttons and keys.
    void BtSaveClick();
    virtual void BtClearClick();
    void BtExitClick();
    void SbtReaderClick();
    virtual void SbtBookClick();
    virtual void SbtDestClick() = 0;
    void SbtReaderinfoClick();
    void BtInterfaceClick();
    void BtHelpClick();
    // Removes the current line (the Delete key and "删除明细").
    void N1Click();
    void DBGrid1DblClick();

    TDeskRules& rules() { return m_rules; }
    // The line shown in a grid row.
    int currentLine() const;

    // Controls.
    QRadioButton* Rb1;
    QRadioButton* Rb2;
    QRadioButton* Rb3;
    QAction* AtBorrow;
    QAction* AtRenew;
    QAction* AtReturn;
    QLineEdit* EditRCode;
    QToolButton* SbtReader;
    QLineEdit* EditBCode;
    QToolButton* SbtBook;
    QLabel* Label4;
    QLabel* LbBCode;
    QLineEdit* EditRName;
    QLineEdit* EditRsort;
    QLineEdit* EditDept;
    QLineEdit* EditCeQty;
    QLineEdit* EditBeQty;
    QLineEdit* EditDepo;
    QLabel* Image1;
    QTableView* DBGrid1;
    QMenu* PopupMenu1;
    QAction* N1;
    QLabel* Label6;
    QLineEdit* EditQty;
    QLabel* Label7;
    QToolButton* BtSave;
    QToolButton* BtClear;
    QToolButton* BtExit;
    QToolButton* SbtDest;
    QToolButton* SbtReaderinfo;
    QToolButton* BtInterface;
    QToolButton* BtHelp;

protected:
    // What the desk's mode shows: total label, save caption, grid hint.
    virtual void ShowModeTexts() = 0;
    // Pickers of the desk: the chosen code, or empty.
    virtual QString PickReader(const QString& preset);
    virtual QString PickItem(const QString& preset) = 0;
    virtual QString PickOnLoanItem(const QString& preset) = 0;
    // The reservations waiting for the items the last return saved.
    virtual void ShowReturnedReservations() = 0;

    // The reader's boxes, the total and the work list as the rules hold them.
    void ShowState();
    // Runs the scan of `text` in the current mode and says what the rules decided; a question
    // is asked, and the scan goes on with the answer.
    TScanResult Scan(const QString& text);
    // After a scan or a double-click: the item box and its focus.
    void AfterScan(TScanResult result);

    bool FormEventFilter(QObject* watched, QEvent* event) override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    // The function keys every box and the grid share; true when the key was one of them.
    bool DeskKey(QKeyEvent* event);
    static bool isDeskKey(int key);

    TDeskRules m_rules;
    TWorkListModel* m_model;
    std::unique_ptr<TLayoutGrid> m_layout;
};
