#pragma once

#include "uFindQuery.h"

#include <functional>

// "选择期刊": the periodical picker.
class TFrmFindMagz : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindMagz(QWidget* parent = nullptr);
    void InitForm() override;

    // Catalogues a new issue on the spot (the periodical editor in add mode, over `parent`). The
    // editor lives above this layer: the program sets it at start-up; while it is empty 增加 is
    // hidden.
    static std::function<void(QWidget* parent)>& AddMagz();

protected:
    // The editor for a new issue, then the search again, so the new copy can be picked.
    void BtAddClick() override;
    QString SelectSql() const override;
    QVariantList SelectValues() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
    bool TextListing(TTextListing* listing) const override;
};
