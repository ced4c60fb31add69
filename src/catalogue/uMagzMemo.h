#pragma once

// The popup that edits an issue's table of contents: the book summary's popup under its own caption.

#include "uBookMemo.h"

class TFrmMagzMemo : public TFrmBookMemo {
    Q_OBJECT
public:
    explicit TFrmMagzMemo(QWidget* parent = nullptr);
};
