#pragma once

// The condition dialogs of the circulation queries. Each opens on the business month up to the
// business date; its condition holds the period and each filled box, typed text bound.
//   TFrmBorrowCond: loans by loan date, reader, item, ISBN, department and state;
//   TFrmLentCond:   returns by return date, reader, department and item;
//   TFrmOperCond:   loans by loan date, operator and item.
// A periodical query's dialog picks periodicals.

#include "uBaseCond.h"
#include "uLoanQueries.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QToolButton;

// A dialog whose first row is a period: "<caption>从" DateFrom "到" DateTo.
class TFrmPeriodCond : public TFrmBaseCond {
    Q_OBJECT
public:
    TFrmPeriodCond(const QString& periodCaption, QWidget* parent);

    // Inherited; the period from the first of the business month to the business date.
    void InitForm() override;

    QDate From() const;
    QDate To() const;
    // "<prefix>" + from + " 到 " + to.
    QString PeriodCaption(const QString& prefix) const;

    QDateEdit* DateFrom;
    QDateEdit* DateTo;

protected:
    // A row of the grid under the period: its caption, the box, and an optional button.
    void AddRow(const QString& caption, QWidget* box, QWidget* button = nullptr);
    QLineEdit* NewEdit(const char* name);
    QComboBox* NewCombo(const char* name);
    QGridLayout* m_grid;
};

class TFrmLoanCond : public TFrmPeriodCond {
    Q_OBJECT
public:
    TFrmLoanCond(TLoanQueryKind kind, bool periodical, QWidget* parent);

    // Inherited; the department and operator lists.
    void InitForm() override;
    TLoanTerms Terms() const;
    TLoanQueryKind Kind() const { return m_kind; }

    // The reader and item pickers, preset with the box text; a chosen code goes into its box.
    void SpeedButton1Click();
    void SpeedButton2Click();

    // Null where the query has no such box.
    QLineEdit* EditRcode = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* EditCode = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLineEdit* EditIsbn = nullptr;
    QComboBox* CmbDepartment = nullptr;
    QComboBox* CbxOper = nullptr;
    QRadioButton* Rb1 = nullptr;
    QRadioButton* Rb2 = nullptr;
    QRadioButton* Rb3 = nullptr;

protected:
    bool BuildCondition() override;

private:
    TLoanQueryKind m_kind;
    bool m_periodical;
};

class TFrmBorrowCond : public TFrmLoanCond {
    Q_OBJECT
public:
    explicit TFrmBorrowCond(bool periodical = false, QWidget* parent = nullptr);
};

class TFrmLentCond : public TFrmLoanCond {
    Q_OBJECT
public:
    explicit TFrmLentCond(bool periodical = false, QWidget* parent = nullptr);
};

class TFrmOperCond : public TFrmLoanCond {
    Q_OBJECT
public:
    explicit TFrmOperCond(bool periodical = false, QWidget* parent = nullptr);
};

// The dialog of a query window.
std::unique_ptr<TFrmLoanCond> NewLoanCond(TLoanQueryKind kind, bool periodical, QWidget* parent);
