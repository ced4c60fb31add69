#pragma once

// "选择借出图书": the picker of books now on loan, with their borrowers and due dates.

#include "uFindQuery.h"

struct TItemKind;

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
    bool TextListing(TTextListing* listing) const override;

private:
    const TItemKind& kind() const;
    // The result columns, the code taken from `code`.
    QString columns(const QString& code) const;
    bool m_periodical;
};
