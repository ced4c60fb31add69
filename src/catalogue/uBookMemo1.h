#pragma once

// The popup that edits a book's abstract: the summary's popup under its own caption.

#include "uBookMemo.h"

class TFrmBookMemo1 : public TFrmBookMemo {
    Q_OBJECT
public:
    explicit TFrmBookMemo1(QWidget* parent = nullptr);
};
