#pragma once

// The reader type picker: every type by name; 增加 adds one through the type editor, for an
// operator holding the right 读者类别 (for anyone else it is disabled). Hands back the type's
// name.

#include "uFindQuery.h"

class TFrmFindReaderSort : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindReaderSort(QWidget* parent = nullptr);

    void InitForm() override;

protected:
    QString SelectSql() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
    void BtAddClick() override;
};
