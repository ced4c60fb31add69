/*
 * Shows the order lines of one kind in a list window and narrows or changes them three ways: a
 * quick search on number and title, the kind's condition dialog, and the removal of fully arrived
 * lines. Each way ends in OpenList with a condition built by TOrderRules, or in a requery. The two
 * window classes differ only in descriptor, report file, editor and condition dialog.
 */
#include "uOrderData.h"

#include "uDMData.h"
#include "uMessages.h"
#include "uOrderCond.h"
#include "uOrderDataEdit.h"
#include "uOrderRules.h"
#include "uVXForms.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Runs the dialog modally and copies its condition only when it was accepted; one instance per
// dialog class fits the TConditionDialog pointer.
template <class TCond>
bool ConditionDialog(QWidget* parent, TSqlCondition* condition)
{
    TCond dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *condition = dlg.Condition;
    return true;
}

} // namespace

TFrmOrderData::TFrmOrderData(const TOrderDesc& desc, const QString& reportFile, TEditDialog edit, TConditionDialog condition,
                             QWidget* parent)
    : TFrmCodeListData({desc.table, reportFile, THelpTopic::Orders, edit}, parent), m_desc(desc), m_condition(condition)
{
    DataTable = desc.table;
    QHBoxLayout* row = AddQuickSearch(QStringLiteral("登记编号/名称:"), QStringLiteral("查询"), QString(), 150, &Label1, &Editcode,
                                      &SbtFind);
    FirstBox = Editcode;
    BtClear = NewToolButton(Panel1, "BtClear", QStringLiteral("清除购齐"));
    row->addWidget(BtClear);
    Editcode->installEventFilter(this);
    ConnectGuarded(SbtFind, &QToolButton::clicked, &TFrmOrderData::SbtFindClick);
    ConnectGuarded(BtClear, &QToolButton::clicked, &TFrmOrderData::BtClearClick);
}

void TFrmOrderData::SbtFindClick()
{
    // Both the input check and the length refusal come before the query, so a refused text never
    // reaches the database.
    if (!CheckInputText(Panel1))
        return;
    if (RefuseSearch(TOrderRules::QuickSearchRefusal(m_desc, Editcode->text()), {Editcode}))
        return;
    OpenList(TOrderRules::QuickSearch(Db(), m_desc, Editcode->text()));
}

void TFrmOrderData::BtFindClick()
{
    // The base handler runs first; the list is reopened only when the dialog was confirmed.
    TMDIBaseData::BtFindClick();
    TSqlCondition condition;
    if (m_condition(this, &condition))
        OpenList(condition);
}

void TFrmOrderData::BtClearClick()
{
    // Deletes every fully arrived line of this kind, then reads the list again near the current
    // number.
    TOrderRules::ClearArrived(Db(), m_desc);
    // The removed lines leave the screen too: an edit of one would only fail.
    RequeryAndLocate(CurrentCode());
}

bool TFrmOrderData::FormEventFilter(QObject* watched, QEvent* event)
{
    // Enter in the quick-search box runs the search and is consumed.
    if (watched == Editcode && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        SbtFindClick();
        return true;
    }
    return TMDIBaseData::FormEventFilter(watched, event);
}

TFrmBookShortData::TFrmBookShortData(QWidget* parent)
    : TFrmOrderData(TOrderDesc::Books(), QStringLiteral("BookShortData.rmf"), EditDialog<TFrmBookShortDataEdit>,
                    ConditionDialog<TFrmBookShortCond>, parent)
{
    setObjectName(QStringLiteral("FrmBookShortData"));
    setWindowTitle(QStringLiteral("图书征订"));
}

TFrmMagzOrderData::TFrmMagzOrderData(QWidget* parent)
    : TFrmOrderData(TOrderDesc::Magz(), QStringLiteral("MagzOrderData.rmf"), EditDialog<TFrmMagzOrderDataEdit>,
                    ConditionDialog<TFrmMagzOrderCond>, parent)
{
    setObjectName(QStringLiteral("FrmMagzOrderData"));
    setWindowTitle(QStringLiteral("期刊征订"));
}
