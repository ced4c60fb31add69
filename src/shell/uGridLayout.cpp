/*
 * Moves grid layouts between TableStructure and a TLayoutGrid. ReadLayoutRows is the one reader,
 * and ApplyGridLayout and LayoutKeyField build on it. SaveGridLayout writes each column's width
 * and position back, matching rows by field name.
 */
#include "uGridLayout.h"

#include "uDbEngine.h"

QList<TLayoutRow> ReadLayoutRows(TDbConnection& db, const QString& tableCode)
{
    QList<TLayoutRow> rows;
    // Id breaks ties between equal TableOrder values, so the column order is stable.
    auto q = db.exec(QStringLiteral("SELECT Id, ColumnsCode, ColumnsName, TableOrder, ColumnsLength, IsKey, IsVisible "
                                         "FROM TableStructure WHERE TableCode = ? ORDER BY TableOrder, Id"),
                          {tableCode});
    while (q.next()) {
        TLayoutRow r;
        r.id = q.value(0).toInt();
        // Trimmed so that a code stored with trailing blanks still names the grid's field.
        r.columnsCode = q.value(1).toString().trimmed();
        r.columnsName = q.value(2).toString();
        r.tableOrder = q.value(3).toInt();
        r.columnsLength = q.value(4).toInt();
        r.isKey = TDbConnection::toBool(q.value(5));
        r.isVisible = TDbConnection::toBool(q.value(6));
        rows.append(r);
    }
    return rows;
}

void ApplyGridLayout(TDbConnection& db, const QString& tableCode, TLayoutGrid& grid)
{
    grid.ClearColumns();
    for (const TLayoutRow& r : ReadLayoutRows(db, tableCode)) {
        // AddColumn appends only when it succeeds, so ColumnCount() - 1 is the column just added.
        if (!r.isVisible || !grid.AddColumn(r.columnsCode))
            continue;
        const int index = grid.ColumnCount() - 1;
        grid.SetColumnTitle(index, r.columnsName, Qt::AlignCenter);
        // A length of zero or less keeps the grid's own width for the column.
        if (r.columnsLength > 0)
            grid.SetColumnWidth(index, r.columnsLength);
    }
}

QString LayoutKeyField(TDbConnection& db, const QString& tableCode)
{
    // The first row marked as key, in column order, wins.
    for (const TLayoutRow& r : ReadLayoutRows(db, tableCode))
        if (r.isKey)
            return r.columnsCode;
    return {};
}

void SaveGridLayout(TDbConnection& db, const QString& tableCode, const TLayoutGrid& grid)
{
    TTransaction tx(db);
    // Positions count from 1, so the third column gets TableOrder 3. An exception from exec leaves
    // before commit is reached.
    for (int i = 0; i < grid.ColumnCount(); ++i)
        db.exec(QStringLiteral("UPDATE TableStructure SET ColumnsLength = ?, TableOrder = ? WHERE TableCode = ? AND ColumnsCode = ?"),
                {grid.ColumnWidth(i), i + 1, tableCode, grid.ColumnField(i)});
    tx.commit();
}
