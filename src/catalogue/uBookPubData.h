#pragma once

// The publisher list: every publisher in ISBN prefix order, a quick search by name, search
// codes or prefix, and the publisher editor for adding and editing. A publisher that a book
// names cannot be deleted.

#include "uMDIBaseData.h"

class QLabel;
class QLineEdit;

class TFrmBookPubData : public TMDIBaseData {
    Q_OBJECT
public:
    explicit TFrmBookPubData(QWidget* parent = nullptr);

    void InitForm() override;
    void BtAddClick() override;
    void BtEditClick() override;
    // The quick search (also Enter in Editcode); an empty box lists every publisher.
    void SbtFindClick();

    QLabel* Label1;
    QLineEdit* Editcode;
    QToolButton* SbtFind;

protected:
    TListDelete ListDelete() const override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void openList(const TSqlCondition& condition);
};
