#pragma once

// "罚款管理" for book loans: the librarian loads a reader, double-clicks one of his returned
// loans with an unpaid fine, may waive some of its overdue days, and collects the fine. The
// rules live in TFineRules; the periodical desk TFrmReaderFine1 differs by its item kind and
// its issue boxes.

#include "uBaseD.h"
#include "uFineRules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TFineListModel;

class TFrmReaderFine : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmReaderFine(QWidget* parent = nullptr);
    ~TFrmReaderFine() override;

    void InitForm() override;

    // Id of the chosen loan, the row the next collection pays; 0 when none is chosen.
    qint64 LoanId() const;
    TFineRules& rules() { return m_rules; }

    // Handlers.
    void EditCodeKeyPress();    // Enter in the reader box
    void SbtReaderClick();
    void DBGrid1DblClick();
    // Leaving the days waived: recomputes the amounts; false when the days were refused (the
    // box keeps the focus).
    bool EditMinDayExit();
    void BtSaveClick();
    void BtCancelClick();

    // Controls.
    QLineEdit* EditCode;
    QToolButton* SbtReader;
    QLabel* Label10;
    QLineEdit* EditName;
    QLineEdit* EditSax;
    QLineEdit* EditSortcode;
    QLineEdit* EditTel;
    QLineEdit* EditDept;
    QTableView* DBGrid1;
    QLabel* Label12;
    QLineEdit* EditBCode;
    QLineEdit* EditBName;
    QLineEdit* Edityear = nullptr;   // periodicals only
    QLineEdit* EditNo = nullptr;     // periodicals only
    QLineEdit* EditExceedDay;
    QLineEdit* Editprice;
    QLineEdit* EditExceedFund;
    QLineEdit* EditMinDay;
    QLineEdit* EditMinFund;
    QLineEdit* EditRealFund;
    QLineEdit* EditTotal;
    QPushButton* BtSave;
    QPushButton* BtCancel;

protected:
    TFrmReaderFine(const TItemKind& kind, QWidget* parent);
    // The reader picker: the chosen code, or empty.
    virtual QString PickReader();

    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowState();
    void ShowChoice();
    // Shows the reader's boxes and list after the reader box asked for `code`.
    void ReaderLoaded(bool found);
    // The days waived of the box, given to the rules; `quietAgain` skips the message for the
    // text the last exit refused.
    bool ApplyMinDay(bool quietAgain);

    TFineRules m_rules;
    TFineListModel* m_model;
    QString m_refusedMinDay;   // the days text the last exit refused
};
