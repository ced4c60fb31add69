/*
 * The periodical catalogue list on the shared catalogue list, over Magzinfo in Code order. It
 * hides the ISBN box and opens the class tree to fill the class box. It opens the periodical
 * editor in add or edit mode and takes its condition from the periodical condition dialog.
 */
#include "uMagzData.h"

#include "uCatalogueRules.h"
#include "uMagzCond.h"
#include "uMagzDataEdit.h"
#include "uSortSet.h"
#include "uSqlDataSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

TFrmMagzData::TFrmMagzData(QWidget* parent) : TFrmCatalogueList(TCatalogueDesc::Magz(), parent)
{
    setObjectName(QStringLiteral("FrmMagzData"));
    setWindowTitle(QStringLiteral("期刊编目"));
    DataTable = QStringLiteral("Magzinfo");
    Label1->setText(QStringLiteral("条形码/名称/索刊号:"));
    Editcode->setToolTip(QStringLiteral("支持拼音五笔码查询,输入后回车"));
    // Issues are found by code, title or class; the ISSN box of the book list is not theirs.
    LabelIsbn->hide();
    EditIsbn->hide();
    // Cleared as well as hidden, so the box holds no text.
    EditIsbn->clear();
}

void TFrmMagzData::InitForm()
{
    TFrmCatalogueList::InitForm();
    ReportFile = QStringLiteral("MagzData.rmf");
    HelpTopic = THelpTopic::MagzData;
}

QString TFrmMagzData::ListOrder() const
{
    return QStringLiteral("Code");
}

TBookListOutputs& TFrmMagzData::Outputs() const
{
    return MagzListOutputs();
}

void TFrmMagzData::SbtSortClick()
{
    QString chosen;
    {
        // The inner scope closes the tree dialog before the search runs; only its chosen code is
        // kept.
        TFrmSortSet tree(this);
        tree.exec();
        chosen = tree.SelSortCode;
    }
    // A cancelled or empty choice keeps the box's current text.
    if (!chosen.isEmpty())
        EditSort->setText(chosen);
    SbtFindClick();
    EditSort->setFocus();
}

QString TFrmMagzData::RunEditor(bool add, const QString& id)
{
    TFrmMagzDataEdit dlg(this);
    // Mode 1 adds a row; mode 2 edits the row with id.
    dlg.AddMode = add ? 1 : 2;
    if (!add) {
        dlg.EditId = id.toLongLong();
        // The editor's issue-kind buttons start from the current row's IsNew.
        const bool current = ADOqData->FieldByName(QStringLiteral("IsNew"))->AsBoolean();
        dlg.Rbx->setChecked(current);
        dlg.Rbg->setChecked(!current);
    }
    dlg.exec();
    // The id the editor last saved is handed back to the list.
    return dlg.LastSavedId;
}

bool TFrmMagzData::RunCondition(TSqlCondition* condition)
{
    TFrmMagzCond dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *condition = dlg.Condition;
    return true;
}
