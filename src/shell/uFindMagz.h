#pragma once

#include "uFindQuery.h"

// "选择期刊": the periodical picker.
class TFrmFindMagz : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindMagz(QWidget* parent = nullptr);
    void InitForm() override;

protected:
    QString SelectSql() const override;
    QVariantList SelectValues() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
};
