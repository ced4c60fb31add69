#pragma once

// The reader list: the first thousand readers by code, the quick search over codes, names and
// their search codes, the condition dialog, the reader editor for adding and editing, and the
// delete of a reader with his loan history (never while he has something out).

#include "uMDIBaseData.h"

#include <functional>

class QLabel;
class QLineEdit;
class TFrmReaderData;

// What prints the reader cards and imports readers from Excel. The card printer and the
// import wizard fill it at start-up; while an entry is empty its button stays disabled.
struct TReaderListOutputs {
    // Prints the cards of every reader the list's statement (its condition and its row limit)
    // gives, not only of the rows the list has read.
    std::function<void(TFrmReaderData& list, const QString& select, const TSqlCondition& condition, const QString& orderBy,
                       int maxRows)>
        PrintCards;
    // Imports readers into Readerinfo through the list's grid.
    std::function<void(TFrmReaderData& list)> ImportExcel;
};
TReaderListOutputs& ReaderListOutputs();

class TFrmReaderData : public TMDIBaseData {
    Q_OBJECT
public:
    explicit TFrmReaderData(QWidget* parent = nullptr);

    // The columns the list reads: every column of Readerinfo but the picture (and the stored
    // key of the names' order, which the list reads besides, see TOrderKeys).
    static const QString ListColumns;
    static const QString ListSelect;
    // The first screen: the first thousand readers by code.
    static constexpr int FirstRows = 1000;

    void InitForm() override;
    void BtAddClick() override;
    void BtEditClick() override;
    void BtFindClick() override;
    // Lists the readers meeting `condition` (empty: every reader), all of them.
    void ShowCondition(const TSqlCondition& condition);
    // The quick search (also Enter in the search box).
    void SbtFindClick();
    void BtExcelClick();
    void SBtCardClick();

    // The condition of the list now shown (empty: every reader).
    TSqlCondition ListCondition;

    QLabel* Label1;
    QLineEdit* Editcode;
    QToolButton* SbtFind;
    QToolButton* BtExcel;
    QToolButton* SBtCard;
    QLabel* LabelQty;
    QLineEdit* EditQty;

protected:
    TListDelete ListDelete() const override;
    QString DeleteQuestion() const override;
    QString MarkedDeleteQuestion(int rows) const override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void openList(const TSqlCondition& condition, int maxRows);
    void showTotal();
    void enableOutputs();
};
