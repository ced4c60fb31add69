#pragma once

// Picking an item by (part of) its name: one match is taken at once, several are offered in
// the picker "请选择品种", none opens the new-part form with the name.

#include "udlgBase.h"

#include <memory>

class TDataSource;
class TField;
class TSqlDataSet;
class TVXDBGrid;

class TFrmSelectItemName : public TFrmDlgBase {
    Q_OBJECT
public:
    // Lists `items` (columns 编号, 名称, 车型); the pick goes into `field`.
    TFrmSelectItemName(std::unique_ptr<TSqlDataSet> items, TField* field, QWidget* parent = nullptr);
    ~TFrmSelectItemName() override;

    TVXDBGrid* dbgrid;
    TField* Field() const { return m_field; }
    TSqlDataSet* Items() const { return m_items.get(); }
    // The current row's 编号 into the field (its set-text handler follows); closes.
    void dbgridDblClick();

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TSqlDataSet> m_items;
    TField* m_field;
    std::unique_ptr<TDataSource> m_source;
};

// The name and model are matched as typed (the name anywhere in the item's name, the model,
// when the settings filter by it, exactly). Without a name the field becomes null.
void SelectItemName(const QString& name, const QString& model, TField* field);
