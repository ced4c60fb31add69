/*
 * Declares the periodical reservation window, which is the book reservation window with only its
 * own constructor.
 */
#pragma once

#include "uBookDest.h"

// "预约记录" of periodicals.
class TFrmMagzDest : public TFrmBookDest {
    Q_OBJECT
public:
    explicit TFrmMagzDest(QWidget* parent = nullptr);
};
