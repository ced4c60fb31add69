#pragma once

// The holdings of books by class: per class at the level shown, the copies of its whole
// subtree and the sum of their prices, optionally only the copies of one state (CmbState).
// Opens on the top-level classes; the search button counts again with the box's class and
// state.

#include "uQryClassStats.h"

class QComboBox;

class TFrmQryBookDataS : public TQryClassStats {
    Q_OBJECT
public:
    explicit TFrmQryBookDataS(QWidget* parent = nullptr);

    // The top-level classes, copies of every state.
    void OpenStatistics() override;
    // Counts the box's class's children (the top level for an empty box) in the chosen state.
    void BtFindClick() override;

    QLabel* LabelState;   // 状态:
    QComboBox* CmbState;

protected:
    TFrmQryBookDataS(const TItemKind& kind, QWidget* parent);
};
