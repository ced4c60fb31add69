#pragma once

// The loans of periodicals by class in a period, as those of books.

#include "uQryBorrowS.h"

class TFrmQryBorrowqS : public TFrmQryBorrowS {
    Q_OBJECT
public:
    explicit TFrmQryBorrowqS(QWidget* parent = nullptr);
};
