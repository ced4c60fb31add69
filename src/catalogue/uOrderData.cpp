#include "uOrderData.h"

#include "uDMData.h"
#include "uOrderCond.h"
#include "uOrderDataEdit.h"
#include "uOrderRules.h"
#include "uSqlDataSet.h"
#include "uVXForms.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TFrmOrderData::TFrmOrderData(const TOrderDesc& desc, QWidget* parent) : TMDIBaseData(parent), m_desc(desc)
{
    DataTable = desc.table;
    QHBoxLayout* row = AddQuickSearch(QStringLiteral("登记编号/名称:"), QStringLiteral("查询"), QString(), 150, &Label1, &Editcode,
                                      &SbtFind);
    BtClear = NewToolButton(Panel1, "BtClear", QStringLiteral("清除购齐"));
    row->addWidget(BtClear);
    Editcode->installEventFilter(this);
    ConnectGuarded(SbtFind, &QToolButton::clicked, &TFrmOrderData::SbtFindClick);
    ConnectGuarded(BtClear, &QToolButton::clicked, &TFrmOrderData::BtClearClick);
}

void TFrmOrderData::InitForm()
{
    TMDIBaseData::InitForm();
    ReportFile = m_desc.periodical ? QStringLiteral("MagzOrderData.rmf") : QStringLiteral("BookShortData.rmf");
    HelpTopic = THelpTopic::Orders;
    OpenList({});
    Editcode->setFocus();
}

void TFrmOrderData::OpenList(const TSqlCondition& condition)
{
    ADOqData->Close();
    ADOqData->SetSelect(QStringLiteral("SELECT * FROM ") + m_desc.table, condition, QStringLiteral("Code"));
    OpenData();
}

bool TFrmOrderData::CanDelete()
{
    return true;
}

void TFrmOrderData::SbtFindClick()
{
    if (!CheckInputText(Panel1))
        return;
    OpenList(TOrderRules::QuickSearch(Db(), m_desc, Editcode->text()));
}

void TFrmOrderData::BtFindClick()
{
    TMDIBaseData::BtFindClick();
    TSqlCondition condition;
    if (RunCondition(&condition))
        OpenList(condition);
}

void TFrmOrderData::BtClearClick()
{
    TOrderRules::ClearArrived(Db(), m_desc);
    // The removed lines leave the screen too: an edit of one would only fail.
    RequeryAndLocate(CurrentCode());
}

bool TFrmOrderData::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == Editcode && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        SbtFindClick();
        return true;
    }
    return TMDIBaseData::FormEventFilter(watched, event);
}

TFrmBookShortData::TFrmBookShortData(QWidget* parent) : TFrmOrderData(TOrderDesc::Books(), parent)
{
    setObjectName(QStringLiteral("FrmBookShortData"));
    setWindowTitle(QStringLiteral("图书征订"));
}

void TFrmBookShortData::BtAddClick()
{
    EditInDialog<TFrmBookShortDataEdit>(true);
}

void TFrmBookShortData::BtEditClick()
{
    EditInDialog<TFrmBookShortDataEdit>(false);
}

bool TFrmBookShortData::RunCondition(TSqlCondition* condition)
{
    TFrmBookShortCond dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *condition = dlg.Condition;
    return true;
}

TFrmMagzOrderData::TFrmMagzOrderData(QWidget* parent) : TFrmOrderData(TOrderDesc::Magz(), parent)
{
    setObjectName(QStringLiteral("FrmMagzOrderData"));
    setWindowTitle(QStringLiteral("期刊征订"));
}

void TFrmMagzOrderData::BtAddClick()
{
    EditInDialog<TFrmMagzOrderDataEdit>(true);
}

void TFrmMagzOrderData::BtEditClick()
{
    EditInDialog<TFrmMagzOrderDataEdit>(false);
}

bool TFrmMagzOrderData::RunCondition(TSqlCondition* condition)
{
    TFrmMagzOrderCond dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *condition = dlg.Condition;
    return true;
}
