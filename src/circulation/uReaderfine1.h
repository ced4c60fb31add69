#pragma once

// "罚款管理" for periodical loans: the book fine desk over Borrowinfo1 and Magzinfo, with the
// issue's year and number and the periodical rate.

#include "uReaderfine.h"

class TFrmReaderFine1 : public TFrmReaderFine {
    Q_OBJECT
public:
    explicit TFrmReaderFine1(QWidget* parent = nullptr);
};
