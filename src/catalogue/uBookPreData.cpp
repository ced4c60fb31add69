/*
 * The pre-catalogue list adds three actions to the catalogue list: MARC import, transfer of the
 * current record into the books catalogue, and deletion of every listed row. Its add and edit use
 * the pre-catalogue editor through NewEditor. Each action ends by requerying the list.
 */
#include "uBookPreData.h"

#include "uBookDataPreEdit.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uMarcIn.h"
#include "uMessages.h"
#include "uMsgSeam.h"
#include "uPublic.h"
#include "uPublisherRules.h"
#include "uVXForms.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>

TFrmBookPreData::TFrmBookPreData(QWidget* parent) : TFrmCatalogueList(TCatalogueDesc::BooksPre(), parent)
{
    setObjectName(QStringLiteral("FrmBookPreData"));
    setWindowTitle(QStringLiteral("图书预编"));

    BtMarc = NewToolButton(Panel3, "BtMarc", QStringLiteral("Marc导入"));
    Btzk = NewToolButton(Panel3, "Btzk", QStringLiteral("转库(&Z)"), QStringLiteral("把当前记录转入图书库"));
    ChkZk = new QCheckBox(QStringLiteral("保留副本"), Panel3);
    ChkZk->setObjectName(QStringLiteral("ChkZk"));
    ChkZk->setChecked(true);
    ChkZk->setFocusPolicy(Qt::NoFocus);
    // The footer buttons are placed only when Panel3's layout is a QHBoxLayout; otherwise they are
    // created but not shown in a layout.
    if (auto* foot = qobject_cast<QHBoxLayout*>(Panel3->layout())) {
        foot->addWidget(BtMarc);
        foot->addSpacing(12);
        foot->addWidget(Btzk);
        foot->addWidget(ChkZk);
    }

    BtDelAll = NewToolButton(ToolBar1, "BtDelAll", QStringLiteral("批量删除"), QStringLiteral("删除显示的全部记录"));
    // Finds the action holding BtFind. If none is found, beforeFind stays null and insertWidget
    // appends BtDelAll at the end of the toolbar.
    QAction* beforeFind = nullptr;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == BtFind)
            beforeFind = a;
    ToolBar1->insertWidget(beforeFind, BtDelAll);

    ConnectGuarded(BtMarc, &QToolButton::clicked, &TFrmBookPreData::BtMarcClick);
    ConnectGuarded(Btzk, &QToolButton::clicked, &TFrmBookPreData::BtzkClick);
    ConnectGuarded(BtDelAll, &QToolButton::clicked, &TFrmBookPreData::BtDelAllClick);
}

void TFrmBookPreData::InitForm()
{
    TFrmCatalogueList::InitForm();
    ReportFile = QStringLiteral("BookDataPre.rmf");
    HelpTopic = THelpTopic::BookPre;
}

std::unique_ptr<TFrmBookDataEdit> TFrmBookPreData::NewEditor()
{
    // The list's add and edit open the pre-catalogue editor rather than the book editor.
    return std::make_unique<TFrmBookPreDataEdit>(this);
}

void TFrmBookPreData::BtMarcClick()
{
    {
        // The inner scope destroys the import dialog before the requery, which stays on the
        // current record.
        TFrmMarcIn dlg(this);
        dlg.exec();
    }
    RequeryOn(CurrentId());
}

void TFrmBookPreData::BtzkClick()
{
    if (!HasRows())
        return;
    const QString id = CurrentId();
    // The publisher name is read before the transfer and is used only in the message for a
    // publisher that no longer exists.
    const TField* publisher = ADOqData->FindField(QStringLiteral("Publisher"));
    const QString named = publisher ? publisher->AsString() : QString();
    QString code;
    // A cancelled prompt leaves the code empty; Transfer then decides what an empty code means.
    if (!MsgSeam().inputText(TCatalogueRules::TransferCaption, QString(), &code, false))
        code.clear();
    using T = TCatalogueRules::TTransfer;
    // toLongLong gives 0 for an id that is not a number. ChkZk decides whether the pre-catalogue
    // record is kept.
    switch (TCatalogueRules::Transfer(Db(), TCatalogueDesc::Books(), id.toLongLong(), code, ChkZk->isChecked())) {
    case T::NoCode:
        ShowPlain(TCatalogueRules::TransferNoCodeMessage);
        return;
    case T::CodeTaken:
        ShowPlain(TCatalogueRules::TransferCodeTakenMessage);
        return;
    case T::PublisherGone:
        ShowInfo(TPublisherRules::GoneMessage(named));
        return;
    // A row that is already gone is treated like a finished transfer: both requery the list.
    case T::RowGone:
    case T::Done:
        break;
    }
    // The record after it is current when it went.
    RequeryOn(id);
}

void TFrmBookPreData::BtDelAllClick()
{
    if (!CanDelete())
        return;
    // ListCondition is the list's own filter, so exactly the rows being shown are deleted.
    if (QueryOkCancel(QStringLiteral("是否删除显示的全部记录？"), QStringLiteral("询问"))) {
        try {
            TCatalogueRules::DeleteRows(Db(), desc(), ListCondition);
        } catch (const EDbError&) {
            ShowInfo(QStringLiteral("删除出错！"));
        }
    }
    // The requery runs even when the question is declined or the delete fails.
    RequeryOn(QString());
}
