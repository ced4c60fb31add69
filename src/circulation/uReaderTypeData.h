#pragma once

// The reader type list: every type by name with its loan rules, the type editor for adding and
// editing. A type that a reader has cannot be deleted.

#include "uMDIBaseData.h"

class TFrmReaderTypeData : public TMDIBaseData {
    Q_OBJECT
public:
    explicit TFrmReaderTypeData(QWidget* parent = nullptr);

    void InitForm() override;
    void BtAddClick() override;
    void BtEditClick() override;

protected:
    // Refused without the right 读者类别 (the session's operator), and for a type a reader has.
    TListDelete ListDelete() const override;

private:
    void openList();
};
