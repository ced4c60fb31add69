/*
 * Draws a one-row strip of per-column footer values that follows a QTableView's header geometry
 * and horizontal scroll. Footer entries are kept per lower-cased field name in m_items. A model
 * column finds its entry through the header's field name, and ColumnText turns that entry into a
 * fixed text, a row count or a sum. Sums are computed lazily into m_sums, keyed by model column.
 * Every model change or footer setting drops that cache through invalidate, while header moves,
 * resizes and scrolling only repaint. TFooterSum splits a running total into whole numbers, reals
 * and money, and picks its display from the values or from the dataset field's type.
 */
#include "uTableFooter.h"

#include "uDataSetModel.h"
#include "uMoney.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <cmath>

// Only the model the view shows at construction is followed; a model set on the view later sends
// no signals here. Any change to that model's rows, columns, data or headers may change a sum or
// count, so each of those signals drops the cached sums.
TTableFooter::TTableFooter(QTableView* view, QWidget* parent)
    : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("Footer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (QAbstractItemModel* model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &TTableFooter::invalidate);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TTableFooter::invalidate);
        connect(model, &QAbstractItemModel::rowsInserted, this, &TTableFooter::invalidate);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TTableFooter::invalidate);
        connect(model, &QAbstractItemModel::columnsInserted, this, &TTableFooter::invalidate);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &TTableFooter::invalidate);
        connect(model, &QAbstractItemModel::dataChanged, this, &TTableFooter::invalidate);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &TTableFooter::invalidate);
    }
    // Column geometry and horizontal scrolling change only where cells are drawn, not what they
    // hold, so these signals repaint without clearing the sums.
    QHeaderView* header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

// Keys are lower-cased, so an entry replaces any earlier text, sum or count for the same field;
// "Amount" and "AMOUNT" share one entry.
void TTableFooter::SetFooterText(const QString& field, const QString& text)
{
    m_items.insert(field.toLower(), {fkText, text});
    invalidate();
}

void TTableFooter::SetFooterSum(const QString& field)
{
    m_items.insert(field.toLower(), {fkSum, {}});
    invalidate();
}

void TTableFooter::SetFooterCount(const QString& field)
{
    m_items.insert(field.toLower(), {fkCount, {}});
    invalidate();
}

void TTableFooter::ClearFooter()
{
    m_items.clear();
    invalidate();
}

QStringList TTableFooter::SumFields() const
{
    QStringList out;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
        if (it->kind == fkSum)
            out << it.key();
    return out;
}

// Empties the sum cache so that the next paint recomputes each shown sum from the model.
void TTableFooter::invalidate()
{
    m_sums.clear();
    update();
}

// Prefers the dataset's field name from the header and falls back to the visible header text when
// the model gives no such role; without a view or model the result is empty.
QString TTableFooter::fieldOf(int column) const
{
    const QAbstractItemModel* model = m_view ? m_view->model() : nullptr;
    if (!model)
        return {};
    const QString name = model->headerData(column, Qt::Horizontal, TDataSetModel::FieldNameRole).toString();
    return name.isEmpty() ? model->headerData(column, Qt::Horizontal).toString() : name;
}

const TTableFooter::Item* TTableFooter::itemOfColumn(int column) const
{
    auto it = m_items.constFind(fieldOf(column).toLower());
    return it == m_items.constEnd() ? nullptr : &*it;
}

// Scans model columns in order and answers for the first one whose field name matches
// case-insensitively; a field shown in no column gives an empty text.
QString TTableFooter::FieldText(const QString& field) const
{
    const QAbstractItemModel* model = m_view ? m_view->model() : nullptr;
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (fieldOf(c).compare(field, Qt::CaseInsensitive) == 0)
            return ColumnText(c);
    return {};
}

// Texts and counts are built fresh on each call, while sums are cached per model column in the
// mutable m_sums until invalidate runs, so repeated paints do not walk every row.
QString TTableFooter::ColumnText(int column) const
{
    const Item* item = itemOfColumn(column);
    if (!item)
        return {};
    switch (item->kind) {
    case fkText:
        return item->text;
    case fkCount: {
        // A dataset with rows not read yet counts them all.
        const QVariant total = m_view->model()->headerData(column, Qt::Horizontal, TDataSetModel::TotalCountRole);
        return QString::number(total.isValid() ? total.toInt() : m_view->model()->rowCount());
    }
    case fkSum:
        break;
    }
    auto it = m_sums.constFind(column);
    if (it == m_sums.constEnd())
        it = m_sums.insert(column, computeSum(column));
    return *it;
}

Qt::Alignment TTableFooter::ColumnAlignment(int column) const
{
    const Item* item = itemOfColumn(column);
    if (item && item->kind != fkText)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Each value lands in one bucket of TFooterSum according to its type, so integer sums stay exact
// and money is not mixed with doubles until Text combines them.
QString TTableFooter::computeSum(int column) const
{
    const QAbstractItemModel* model = m_view->model();
    TFooterSum sum;
    // A dataset with rows not read yet gives the sum of them all; otherwise the rows are added.
    const QVariant total = model->headerData(column, Qt::Horizontal, TDataSetModel::TotalSumRole);
    const int rows = total.isValid() ? 0 : model->rowCount();
    sum.AddTotal(total);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model->index(r, column);
        QVariant v = index.data(TDataSetModel::FieldValueRole);
        if (!v.isValid())
            v = index.data(Qt::EditRole);
        if (!v.isValid())
            continue;
        // Integer types of any width go to the exact 64-bit bucket; float and double go to the
        // real bucket and mark it used, which later makes the whole sum show as a real.
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            sum.whole += v.toLongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sum.real += v.toDouble();
            sum.hasReal = true;
            break;
        // Any other value counts only if it is a TMoney or its trimmed text parses as money; text
        // that does not parse, such as a name, adds nothing.
        default:
            if (v.metaType() == QMetaType::fromType<TMoney>()) {
                sum.money += v.value<TMoney>();
                sum.hasMoney = true;
            } else if (TMoney m; TMoney::parse(v.toString().trimmed(), &m)) {
                sum.money += m;
                sum.hasMoney = true;
            }
            break;
        }
    }
    return sum.Text(fieldAt(column));
}

// A TMoney total marks the sum as money and a double marks it as real; any other valid value is
// read as a whole number without setting either flag, and an invalid total adds nothing.
void TFooterSum::AddTotal(const QVariant& total)
{
    if (total.metaType() == QMetaType::fromType<TMoney>()) {
        money += total.value<TMoney>();
        hasMoney = true;
    } else if (total.typeId() == QMetaType::Double) {
        real += total.toDouble();
        hasReal = true;
    } else if (total.isValid()) {
        whole += total.toLongLong();
    }
}

QString FooterTotalText(const QVariant& total, const TField* field)
{
    TFooterSum sum;
    sum.AddTotal(total);
    return sum.Text(field);
}

// Without a field, the kind follows the buckets used: any real value wins, then money, else whole.
// A currency or BCD field forces money unless reals were added, and a float field forces real even
// when only integers were summed.
QString TFooterSum::Text(const TField* field) const
{
    // The field's type decides how the sum shows (an empty money column shows 0.00); without a
    // dataset field the values do.
    enum { Whole, Money, Real } kind = hasReal ? Real : hasMoney ? Money : Whole;
    if (field) {
        if (field->DataType() == ftCurrency || field->DataType() == ftBCD || field->DataType() == ftFMTBcd)
            kind = hasReal ? Real : Money;
        else if (field->DataType() == ftFloat)
            kind = Real;
    }
    switch (kind) {
    case Real: {
        // All three buckets are folded into one double and rounded to cents: 3.456 becomes 345.6,
        // rounds to 346 and shows as "3.46", while 12.0 is whole and below 1e15, so it shows as
        // "12".
        const double total = real + double(whole) + money.toDouble();
        const double rounded = std::round(total * 100.0) / 100.0;
        if (rounded == std::floor(rounded) && std::abs(rounded) < 1e15)
            return QString::number(qint64(rounded));
        return QString::number(rounded, 'f', 2);
    }
    case Money:
        // Whole numbers join the money total as units scaled by TMoney::Scale, so the addition
        // stays in exact money arithmetic.
        return (money + TMoney::fromUnits(whole * TMoney::Scale)).toString(2);
    case Whole:
        break;
    }
    return QString::number(whole);
}

const TField* TTableFooter::fieldAt(int column) const
{
    // Through the proxies the view may show the dataset model with.
    const QAbstractItemModel* model = m_view->model();
    // Each proxy maps the column through its first row, since mapToSource needs an index; a proxy
    // with no rows leaves the column number unchanged. A view that is not over a TDataSetModel
    // gives no field, and Text then decides from the values.
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        if (proxy->rowCount() > 0)
            column = proxy->mapToSource(proxy->index(0, column)).column();
        model = proxy->sourceModel();
    }
    const auto* data = qobject_cast<const TDataSetModel*>(model);
    return data ? data->fieldAt(column) : nullptr;
}

// Takes the horizontal header's height so the footer matches the title row, but never less than
// the font height plus 8 pixels.
QSize TTableFooter::sizeHint() const
{
    const int h = m_view ? m_view->horizontalHeader()->sizeHint().height() : fontMetrics().height() + 8;
    return {100, std::max(h, fontMetrics().height() + 8)};
}

void TTableFooter::paintEvent(QPaintEvent*)
{
    if (!m_view || !m_view->model())
        return;
    QPainter p(this);
    const QHeaderView* header = m_view->horizontalHeader();
    QWidget* viewport = m_view->viewport();
    // The columns stand where the view's viewport shows them.
    const int left = viewport->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    // Clipping to the viewport's span keeps cells that are scrolled under the row header, or past
    // the viewport's right edge, from being drawn.
    p.setClipRect(QRect(left, 0, viewport->width(), height()));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(left, 0, left + viewport->width(), 0);
    // Walks the sections in visual order and maps each one to its logical model column, so moved
    // columns still show their own footer values.
    for (int v = 0; v < header->count(); ++v) {
        const int column = header->logicalIndex(v);
        if (header->isSectionHidden(column))
            continue;
        const QRect cell(left + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        // Cells wholly outside the viewport are skipped before ColumnText runs, so off-screen sums
        // are not computed until they are scrolled into view.
        if (cell.right() < left || cell.left() > left + viewport->width())
            continue;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = ColumnText(column);
        if (text.isEmpty())
            continue;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(3, 0, -3, 0), int(ColumnAlignment(column)) | Qt::TextSingleLine, text);
    }
}
