#pragma once

// The publisher picker: publishers whose name or search codes contain the typed text, at most
// 30 in ISBN prefix order (every publisher before anything is typed); 增加 adds one through the
// publisher editor. Hands back the publisher's name.

#include "uFindQuery.h"

class QLabel;

class TFrmFindPublish : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindPublish(QWidget* parent = nullptr);

    static constexpr int SearchLimit = 30;

    void InitForm() override;

    QLabel* LbNote;

protected:
    QString SelectSql() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
    std::unique_ptr<QAbstractItemModel> RunSearch(const QString& text) override;
    void BtAddClick() override;
};
