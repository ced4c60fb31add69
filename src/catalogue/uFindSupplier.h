#pragma once

// The supplier picker: every supplier by name, without a search; hands back the supplier.

#include "uFindQuery.h"

class TFrmFindSupplier : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindSupplier(QWidget* parent = nullptr);

    void InitForm() override;

protected:
    QString SelectSql() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
};
