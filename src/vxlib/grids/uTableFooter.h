#pragma once

// A footer row under a QTableView, lined up with the view's columns as the operator moves and
// sizes them: under a column's field it shows a fixed text (a label such as "合计"), the sum of
// the column or the number of rows. Sums follow the model as its rows change.
//
// Columns are found by field name, without regard to letter case: the header's field-name role
// of a dataset model (TDataSetModel::FieldNameRole), else the header text. Values are the
// cells' raw values (TDataSetModel::FieldValueRole), else their edit text. Money (a money
// field, TMoney values or text in money form) adds up exactly and shows two decimals, also
// when there are no rows; whole numbers show as whole numbers; other numbers show two decimals
// unless the sum is whole. Null cells add nothing. Over a dataset whose rows are read a page at
// a time, the sums and the count are those of every row (TDataSetModel's TotalSumRole and
// TotalCountRole), read or not.

#include "uMoney.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QAbstractItemModel;
class QTableView;
class TField;

// A footer's sum being added up: money, whole numbers and other numbers apart.
struct TFooterSum {
    TMoney money;
    qint64 whole = 0;
    double real = 0;
    bool hasMoney = false;
    bool hasReal = false;
    // Adds a total a dataset gives (TDataSet::TotalSum: TMoney, double or a whole number;
    // nothing for null).
    void AddTotal(const QVariant& total);
    // The sum as it shows in a field's column: as the field's type (or, without a field, the
    // values) asks: money with two decimals, whole numbers whole, other numbers with two
    // decimals unless the sum is whole.
    QString Text(const TField* field) const;
};
// The text of a total a dataset gives, in a field's column.
QString FooterTotalText(const QVariant& total, const TField* field);

class TTableFooter : public QWidget {
    Q_OBJECT
public:
    enum TFooterKind { fkText, fkSum, fkCount };

    // Follows `view` and the model it shows now.
    explicit TTableFooter(QTableView* view, QWidget* parent = nullptr);

    void SetFooterText(const QString& field, const QString& text);
    void SetFooterSum(const QString& field);
    void SetFooterCount(const QString& field);
    // No footer values at all.
    void ClearFooter();
    // The fields whose sums the footer shows.
    QStringList SumFields() const;

    // What the footer shows under a field / a model column ("" for nothing).
    QString FieldText(const QString& field) const;
    QString ColumnText(int column) const;
    // Sums and counts stand right, texts left.
    Qt::Alignment ColumnAlignment(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item {
        TFooterKind kind = fkText;
        QString text;
    };
    const Item* itemOfColumn(int column) const;
    QString fieldOf(int column) const;
    QString computeSum(int column) const;
    // The dataset field shown in a model column, when the view shows a dataset model.
    const TField* fieldAt(int column) const;
    void invalidate();

    QPointer<QTableView> m_view;
    QHash<QString, Item> m_items;   // by field name in lower case
    mutable QHash<int, QString> m_sums;   // by model column, while the rows stay as they are
};
