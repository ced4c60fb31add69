/*
 * A chooser dialog for copy cataloguing: a read-only grid over an item model whose columns come
 * from one table of field, caption and width. SetRows refills the model from the caller's maps,
 * looking up each field by name, and makes the first row current. Double-click and plain Enter in
 * the grid both press the confirm button, whose condition step only records Confirmed, so the
 * caller reads CurrentRow afterwards.
 */
#include "uFindBookSet.h"

#include "uVXForms.h"

#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// One grid column: the map key SetRows reads, its header text and its width in pixels.
struct TChooserColumn {
    const char* field;
    const char* caption;
    int width;
};
// This order is the grid's column order; the headers and widths are both taken from it by index.
const TChooserColumn kColumns[] = {
    {"BookIsbn", "ISBN", 110}, {"Name", "中文名称", 160}, {"YName", "原文名称", 110}, {"Publisher", "出版社", 120},
    {"Writer", "作者", 70},    {"SortCode", "分类号", 64}, {"PubDate", "出版时间", 70}, {"RegDate", "登记时间", 80},
    {"language", "语言", 50},  {"BookPage", "页码", 50},   {"Size", "尺寸", 50},
};
} // namespace

TFrmFindBookSet::TFrmFindBookSet(QWidget* parent) : TFrmBaseCond(parent)
{
    setObjectName(QStringLiteral("FrmFindBookSet"));
    setWindowTitle(QStringLiteral("图书套录"));
    BtConfirm->setText(QStringLiteral("确定(&C)"));
    BtCancel->setText(QStringLiteral("取消(&E)"));
    Label1->setText(QStringLiteral("请选择要套录的图书:"));
    m_model = new QStandardItemModel(this);
    QStringList titles;
    for (const TChooserColumn& c : kColumns)
        titles << QString::fromUtf8(c.caption);
    m_model->setHorizontalHeaderLabels(titles);
    DBGrid1 = NewReadOnlyTable(Panel1, "DBGrid1");
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        DBGrid1->setColumnWidth(i, kColumns[i].width);
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(DBGrid1);
    // Lets FormEventFilter see the grid's key presses before the grid acts on them.
    DBGrid1->installEventFilter(this);
    ConnectGuarded(DBGrid1, &QTableView::doubleClicked, [this] { BtConfirm->click(); });
    resize(760, 320);
}

void TFrmFindBookSet::SetRows(const QList<QVariantMap>& rows)
{
    // Clears the old rows first, so each call shows only the rows it is given.
    m_model->setRowCount(0);
    for (const QVariantMap& row : rows) {
        QList<QStandardItem*> items;
        for (const TChooserColumn& c : kColumns) {
            // A field the map lacks reads as an invalid QVariant and shows as empty text.
            const QVariant v = row.value(QString::fromLatin1(c.field));
            // Dates show as yyyy-MM-dd, and any other value shows as its own text.
            const QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
            auto* item = new QStandardItem(text);
            item->setEditable(false);
            items << item;
        }
        m_model->appendRow(items);
    }
    // Makes the first row current, so confirming without a click takes it; with no rows none is
    // current and CurrentRow gives -1.
    if (!rows.isEmpty())
        DBGrid1->setCurrentIndex(m_model->index(0, 0));
}

int TFrmFindBookSet::CurrentRow() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

bool TFrmFindBookSet::BuildCondition()
{
    // There is no condition to build: confirming only marks the choice as taken.
    Confirmed = true;
    return true;
}

bool TFrmFindBookSet::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        // Returning true consumes the plain Enter, so the grid does not also act on it.
        BtConfirm->click();
        return true;
    }
    return TFrmBaseCond::FormEventFilter(watched, event);
}
