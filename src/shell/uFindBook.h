#pragma once

// The item and reader pickers: "选择图书", "选择期刊" and "选择读者".

#include "uFindQuery.h"

#include <functional>

class TFrmFindBook : public TFrmFindQuery {
    Q_OBJECT
public:
    explicit TFrmFindBook(QWidget* parent = nullptr);
    void InitForm() override;

    // Catalogues a new book on the spot (the book editor in add mode, over `parent`). The editor
    // lives above this layer: the program sets it at start-up; while it is empty 增加 is hidden.
    static std::function<void(QWidget* parent)>& AddBook();

protected:
    // The editor for a new book, then the search again, so the new copy can be picked.
    void BtAddClick() override;
    QString SelectSql() const override;
    QVariantList SelectValues() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
    bool TextListing(TTextListing* listing) const override;
};
