#pragma once

// The selection window of the bill framework: the structure of a code gives the conditions
// (page "Condition") and the statement whose rows are listed (page "Find"); the chosen row's
// value goes into the calling control's field, or back to the caller of SelectValue. Also the
// entry points the grids and edits reach it by.

#include "udlgBase.h"

#include <QPointer>

#include <memory>

class QLabel;
class QMenu;
class QStackedWidget;
class TDataSource;
class TField;
class TVXADOQuery;
class TVXCustomDBGrid;
class TVXDBGrid;
class TVXDBVGrid;
class TVXEdit;
class TVXRctStr;
class TVxButton;

class TFrmSelect : public TFrmDlgBase {
    Q_OBJECT
public:
    // For a control (edit, grid or vertical grid) over `table`: the pick goes into the
    // control's current field.
    TFrmSelect(QWidget* control, TVXRctStr* table, const QString& code, QWidget* parent = nullptr);
    // For SelectValue: the pick is the row's `resultField`, read by Value().
    TFrmSelect(const QString& resultField, const QString& code, QWidget* parent = nullptr);
    ~TFrmSelect() override;

    QString Code() const { return m_code; }
    QString Value() const { return m_value; }

    QStackedWidget* Pages;
    QWidget* Condition;
    QWidget* Find;
    TVXRctStr* MMTCondition() const { return m_condition.get(); }
    TVXADOQuery* TblSelect() const { return m_select.get(); }
    TVXDBGrid* DBGridCondition;
    TVXDBGrid* DBGrid;
    TVXDBVGrid* dbvgrid;
    QMenu* Menu;
    TVXEdit* EdtFind;
    QLabel* LblTip;
    QLabel* PnlHot;
    TVxButton* BtnPrior;
    TVxButton* BtnNext;
    TVxButton* BtnOk;
    TVxButton* BtnAdd;
    TVxButton* BtnNew;
    TVxButton* BtnEdit;
    TVxButton* BtnSaveWin;

    // The name of the search column ("" before the list is shown).
    QString SearchField() const { return m_searchField; }

    void FormShow();
    // Builds the condition from the rows, runs the statement and shows the "Find" page.
    void BtnNextClick();
    void BtnOkClick();
    void BtnAddClick();
    void BtnNewClick();
    void BtnSaveWinClick();
    void EdtFindChange();
    // Menu entry `index` becomes the search column.
    void ChooseSearchColumn(int index);
    // By the input code mode: PY, WB or WBH when listed, else the first entry.
    void ChooseSearchColumnByMode();
    void SwitchPage();
    void ConditionButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    void build();
    TField* controlField() const;
    TVXCustomDBGrid* controlGrid() const;
    void sortBy(const QString& fieldName);

    QPointer<QWidget> m_control;
    TVXRctStr* m_table = nullptr;
    QString m_code;
    QString m_resultField;
    bool m_forValue = false;
    QString m_value;
    QString m_searchField;
    bool m_shown = false;
    std::unique_ptr<TVXRctStr> m_condition;
    std::unique_ptr<TVXADOQuery> m_select;
    std::unique_ptr<TDataSource> m_conditionSource;
    std::unique_ptr<TDataSource> m_selectSource;
};

// The picker of a data-aware control's current field when its dataset is a TVXRctStr (nothing
// for another dataset): by the field's action type the pinyin/wubi form, the date picker or
// the selection window.
void ShowFieldPicker(QWidget* control);
// The selection window of the code; value := the chosen row's result field. False when
// cancelled (or without a settings module).
bool SelectValue(const QString& resultField, const QString& code, QString& value);

// Puts ShowFieldPicker and SelectValue into the entry-point table, SelectItemName into the
// bill table's lookup and the error box (BillError) behind the lookups that fail.
void InstallBillTools();
