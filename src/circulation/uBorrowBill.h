#pragma once

// The book desk "借还图书": lends, reserves, renews and takes back books. The periodical desk
// "借还期刊" works the same way on the periodical tables; what they share is TBorrowDesk.

#include "uMDIBase.h"

// The desk of one item kind: captions, pickers and reservation lists of that kind. The two
// desks are siblings, so that the main window never takes the one for the other.
class TBorrowDesk : public TMDIBase {
    Q_OBJECT
public:
    void InitForm() override;
    void SbtDestClick() override;

protected:
    TBorrowDesk(const TItemKind& kind, QWidget* parent);
    void ShowModeTexts() override;
    QString PickItem(const QString& preset) override;
    QString PickOnLoanItem(const QString& preset) override;
    void ShowReturnedReservations() override;

private:
    bool m_shown = false;
};

class TFrmBorrowBill : public TBorrowDesk {
    Q_OBJECT
public:
    explicit TFrmBorrowBill(QWidget* parent = nullptr);
};
