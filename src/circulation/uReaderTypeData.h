#pragma once

// The reader type list: every type by name with its loan rules, the type editor for adding and
// editing. A type that a reader has cannot be deleted.

#include "uMDIBaseData.h"

class TFrmReaderTypeData : public TMDIBaseData {
    Q_OBJECT
public:
    explicit TFrmReaderTypeData(QWidget* parent = nullptr);

    void InitForm() override;
    bool CanDelete() override;
    void BtAddClick() override;
    void BtEditClick() override;

protected:
    TDeleteGuard DeleteGuard() const override;

private:
    void openList();
};
