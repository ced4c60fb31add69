#pragma once

// The periodical catalogue list (期刊编目): the book catalogue list over Magzinfo, in code order,
// with two search boxes (code, title, call number or search codes; class), the periodical
// editor opened with the row's issue kind, and the periodical condition dialog.

#include "uBookData.h"

class TFrmMagzData : public TFrmCatalogueList {
    Q_OBJECT
public:
    explicit TFrmMagzData(QWidget* parent = nullptr);

    void InitForm() override;
    // The chosen class into its box; the quick search runs whether or not one was chosen.
    void SbtSortClick() override;

protected:
    QString ListOrder() const override;
    QString RunEditor(bool add, const QString& id) override;
    bool RunCondition(TSqlCondition* condition) override;
    TBookListOutputs& Outputs() const override;
};
