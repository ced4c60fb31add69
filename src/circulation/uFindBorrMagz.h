#pragma once

#include "uFindBorrBook.h"

// "选择借出期刊": the picker of periodicals now on loan.
class TFrmFindBorrMagz : public TFrmFindBorrBook {
    Q_OBJECT
public:
    explicit TFrmFindBorrMagz(QWidget* parent = nullptr);
};
