#pragma once

// The work list of a desk as a table: one row per line, one column per work-list field. The
// header names the field; the grid layout gives the titles.

#include "uCirculation.h"

#include <QAbstractTableModel>

class TWorkListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TWorkListModel(const TDeskRules& rules, QObject* parent = nullptr);

    // The fields of a work list of this item kind.
    static QStringList Fields(const TItemKind& kind);
    // The money columns (price, fine): shown with two decimals.
    static bool IsMoneyField(const QString& field);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The lines changed: rebuilds the rows.
    void refresh();

private:
    const TDeskRules& m_rules;
    QStringList m_fields;
};
