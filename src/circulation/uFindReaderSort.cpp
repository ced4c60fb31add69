/*
 * Lists every name in ReaderType for picking a reader type; the typed text filters nothing. The
 * add button opens the type editor in add mode and then searches again, so a new type shows up.
 * That button starts disabled and is enabled in InitForm only when the operator's right is
 * confirmed.
 */
#include "uFindReaderSort.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uPublic.h"
#include "uReaderTypeDataEdit.h"
#include "uReaderTypeRules.h"

#include <QPushButton>
#include <QTableView>
#include <QToolBar>

TFrmFindReaderSort::TFrmFindReaderSort(QWidget* parent) : TFrmFindQuery(parent)
{
    setObjectName(QStringLiteral("FrmFindReaderSort"));
    SetColumns({{QStringLiteral("Code"), QStringLiteral("类别"), 228}});
    SetModes({{QStringLiteral("按名称查找"), QStringLiteral("Code")}});
    RowLimit = 0;
    ToolBar1->hide();
    BtAdd->setEnabled(false);   // until the operator's right is read
    resize(300, 320);
}

void TFrmFindReaderSort::InitForm()
{
    // Without the right, or when it cannot be read, the picker only chooses.
    BtAdd->setEnabled(false);
    BtAdd->setEnabled(TReaderTypeRules::MayChange(Db(), AppSession().operatorCode));
    TFrmFindQuery::InitForm();
    setWindowTitle(QStringLiteral("选择读者类别"));
    DBGrid1->setFocus();
}

QString TFrmFindReaderSort::SelectSql() const
{
    return QStringLiteral("SELECT Code FROM ReaderType");
}

QList<TSqlCondition> TFrmFindReaderSort::SearchConditions(const QString&) const
{
    // No conditions: whatever is typed, every type stays listed.
    return {};
}

void TFrmFindReaderSort::BtAddClick()
{
    // Re-checks the right read in InitForm before opening the editor.
    if (!BtAdd->isEnabled())
        return;
    {
        // The inner scope destroys the editor before Search, so the list is reread only after the
        // dialog is gone.
        TFrmReaderTypeDataEdit dlg(this);
        dlg.AddMode = 1;
        dlg.exec();
    }
    Search();
}
