#pragma once

// The holdings of periodicals by class, as those of books.

#include "uQryBookDataS.h"

class TFrmQryMagzDataS : public TFrmQryBookDataS {
    Q_OBJECT
public:
    explicit TFrmQryMagzDataS(QWidget* parent = nullptr);
};
