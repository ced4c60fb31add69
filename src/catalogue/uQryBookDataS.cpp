/*
 * Class statistics of the holdings, built on TQryClassStats with a state combo added to the
 * criteria row and footer sums on the quantity and amount columns. The first count runs
 * TClassStats::Holdings on the root key with every state. The search runs it again on ParentKey
 * and the state chosen in the box.
 */
#include "uQryBookDataS.h"

#include "uClassStats.h"
#include "uClassTable.h"
#include "uDMData.h"
#include "uItemKind.h"
#include "uTableFooter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

TFrmQryBookDataS::TFrmQryBookDataS(QWidget* parent) : TFrmQryBookDataS(TItemKind::Book(), parent)
{
}

TFrmQryBookDataS::TFrmQryBookDataS(const TItemKind& kind, QWidget* parent) : TQryClassStats(kind, parent)
{
    setObjectName(QStringLiteral("FrmQryBookDataS"));
    setWindowTitle(QStringLiteral("馆藏图书分类统计"));
    LabelSort->setText(QStringLiteral("类别:"));
    // The holdings have no period to show.
    LbCaption->clear();
    LabelState = new QLabel(QStringLiteral("状态:"), PanelCond);
    LabelState->setObjectName(QStringLiteral("LabelState"));
    CmbState = new QComboBox(PanelCond);
    CmbState->setObjectName(QStringLiteral("CmbState"));
    CmbState->setEditable(true);
    CmbState->addItems({QStringLiteral("在馆"), ItemState::OnLoan, ItemState::WrittenOff});
    // No item is selected, so the state box starts empty.
    CmbState->setCurrentIndex(-1);
    CmbState->setMinimumWidth(90);
    LabelState->setBuddy(CmbState);
    CondRow->addWidget(LabelState);
    CondRow->addWidget(CmbState);
    CondRow->addStretch();
    DBGridEh1Footer->SetFooterSum(QStringLiteral("BookQty"));
    DBGridEh1Footer->SetFooterSum(QStringLiteral("BookSum"));
}

void TFrmQryBookDataS::OpenStatistics()
{
    m_opened = true;
    // m_opened is set before the query runs, so InitForm does not run the first count a second
    // time.
    RunStatement(TClassStats::Holdings(Db().dialect(), m_kind, TClassTable::RootKey, THoldingState::Any));
}

void TFrmQryBookDataS::BtFindClick()
{
    // A refused class number returns here, before the base handler or the query runs.
    if (ClassRefused())
        return;
    TQryClassStats::BtFindClick();
    RunStatement(TClassStats::Holdings(Db().dialect(), m_kind, ParentKey(), HoldingStateOfText(CmbState->currentText())));
}
