#include "uFindReaderSort.h"

#include "uReaderTypeDataEdit.h"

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
    resize(300, 320);
}

void TFrmFindReaderSort::InitForm()
{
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
    return {};
}

void TFrmFindReaderSort::BtAddClick()
{
    {
        TFrmReaderTypeDataEdit dlg(this);
        dlg.AddMode = 1;
        dlg.exec();
    }
    Search();
}
