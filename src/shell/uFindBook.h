#pragma once

// The item and reader pickers: "选择图书", "选择期刊" and "选择读者".

#include "uFindQuery.h"

class TFrmFindBook : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindBook(QWidget* parent = nullptr);
    void InitForm() override;

protected:
    QString SelectSql() const override;
    QVariantList SelectValues() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
};
