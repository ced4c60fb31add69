#pragma once

#include "uRejectDataEdit.h"

// "图书报废": the write-off editor of books.
class TFrmBookRejectDataEdit : public TFrmRejectDataEdit {
    Q_OBJECT
public:
    explicit TFrmBookRejectDataEdit(QWidget* parent = nullptr);

protected:
    QString PickCopy() override;
};
