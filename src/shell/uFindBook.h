#pragma once

// The item pickers, "选择图书" and "选择期刊": one picker whose table, columns and words follow
// the item kind.

#include "uFindQuery.h"

#include <functional>

struct TItemKind;

class TFrmFindItem : public TFrmFindQuery {
    Q_OBJECT
public:
    TFrmFindItem(const TItemKind& kind, QWidget* parent = nullptr);
    void InitForm() override;

    // Catalogues a new item of the kind on the spot (its editor in add mode, over `parent`). The
    // editors live above this layer: the program sets them at start-up; while the kind's is
    // empty 增加 is hidden.
    static std::function<void(QWidget* parent)>& AddItem(const TItemKind& kind);

protected:
    // The editor for a new item, then the search again, so the new copy can be picked.
    void BtAddClick() override;
    QString SelectSql() const override;
    QVariantList SelectValues() const override;
    QList<TSqlCondition> SearchConditions(const QString& text) const override;
    bool TextListing(TTextListing* listing) const override;

private:
    QString columns() const;
    QString loans() const;

    const TItemKind& m_kind;
};

class TFrmFindBook : public TFrmFindItem {
    Q_OBJECT
public:
    explicit TFrmFindBook(QWidget* parent = nullptr);
    static std::function<void(QWidget* parent)>& AddBook();
};

class TFrmFindMagz : public TFrmFindItem {
    Q_OBJECT
public:
    explicit TFrmFindMagz(QWidget* parent = nullptr);
    static std::function<void(QWidget* parent)>& AddMagz();
};
