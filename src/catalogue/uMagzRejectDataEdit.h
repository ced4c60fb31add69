#pragma once

#include "uRejectDataEdit.h"

// "期刊报废": the write-off editor of periodicals.
class TFrmMagzRejectDataEdit : public TFrmRejectDataEdit {
    Q_OBJECT
public:
    explicit TFrmMagzRejectDataEdit(QWidget* parent = nullptr);

protected:
    QString PickCopy() override;
};
