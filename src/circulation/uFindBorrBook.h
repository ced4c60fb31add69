#pragma once

// "选择借出图书": the picker of books now on loan, with their borrowers and due dates.

#include "uFindQuery.h"

class TFrmFindBorrBook : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindBorrBook(QWidget* parent = nullptr);
    void InitForm() override;

protected:
    TFrmFindBorrBook(bool periodical, QWidget* parent);
    QString SelectSql() const override;
    QVariantList SelectValues() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;

private:
    bool m_periodical;
};
