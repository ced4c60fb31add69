#pragma once

// The book desk "借还图书": lends, reserves, renews and takes back books. The periodical desk
// derives from it.

#include "uMDIBase.h"

class TFrmBorrowBill : public TMDIBase {
    Q_OBJECT
public:
    explicit TFrmBorrowBill(QWidget* parent = nullptr);
    void InitForm() override;
    void SbtDestClick() override;

protected:
    TFrmBorrowBill(const TItemKind& kind, QWidget* parent);
    void ShowModeTexts() override;
    QString PickItem(const QString& preset) override;
    QString PickOnLoanItem(const QString& preset) override;
    void ShowReturnedReservations() override;

private:
    bool m_shown = false;
};
