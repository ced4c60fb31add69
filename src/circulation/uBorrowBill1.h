#pragma once

// The periodical desk "借还期刊": lends, reserves and takes back periodicals; it has no renewal.

#include "uBorrowBill.h"

class TFrmBorrowBill1 : public TBorrowDesk {
    Q_OBJECT
public:
    explicit TFrmBorrowBill1(QWidget* parent = nullptr);
};
