/*
 * A chart window that adds a value-field choice to the base chart's tool row. Choosing an item
 * sets ValueField from kItemFields by the item's index, then redraws in the chart kind already
 * shown.
 */
#include "uBorrowStatChart.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {
// The items of CmbItem and the fields they draw, in the box's order.
const char* const kItemFields[] = {"BookQty", "BeQty", "NotQty"};
} // namespace

TFrmBorrowStatChart::TFrmBorrowStatChart(QWidget* parent) : TFrmBaseChart(parent)
{
    setObjectName(QStringLiteral("FrmBorrowStatChart"));
    Label1 = new QLabel(QStringLiteral("统计项目："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CmbItem = new QComboBox(this);
    CmbItem->setObjectName(QStringLiteral("CmbItem"));
    CmbItem->addItems({QStringLiteral("借书数"), QStringLiteral("已还数"), QStringLiteral("未还数")});
    Label1->setBuddy(CmbItem);
    // After the kind buttons.
    ToolRow->insertSpacing(3, 16);
    // The spacing and the two widgets take positions 3, 4 and 5 in turn, each insertion shifting
    // whatever follows it.
    ToolRow->insertWidget(4, Label1);
    ToolRow->insertWidget(5, CmbItem);
    ConnectGuarded(CmbItem, &QComboBox::activated, [this] { CmbItemChange(); });
}

void TFrmBorrowStatChart::CmbItemChange()
{
    const int i = CmbItem->currentIndex();
    // An index of -1 (nothing chosen) or one beyond the field table leaves the field and the chart
    // as they were.
    if (i < 0 || i >= int(std::size(kItemFields)))
        return;
    ValueField = QString::fromLatin1(kItemFields[i]);
    DrawChart(ChartKind);
}
