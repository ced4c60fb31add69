#pragma once

#include "uFindQuery.h"

// "选择读者": the reader picker. A search lists at most 20 readers; the first list shows all.
class TFrmFindReader : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindReader(QWidget* parent = nullptr);
    void InitForm() override;

protected:
    QString SelectSql() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
    bool TextListing(TTextListing* listing) const override;
    std::unique_ptr<QAbstractItemModel> RunSearch(const QString& text) override;
};
