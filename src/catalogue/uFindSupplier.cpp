/*
 * A supplier picker that shows every supplier by name, tells rows apart by Id, and has no search
 * condition, no row limit, no toolbar and no add button.
 */
#include "uFindSupplier.h"

#include <QPushButton>
#include <QTableView>
#include <QToolBar>

TFrmFindSupplier::TFrmFindSupplier(QWidget* parent) : TFrmFindQuery(parent)
{
    setObjectName(QStringLiteral("FrmFindSupplier"));
    SetColumns({{QStringLiteral("Code"), QStringLiteral("供应商名称"), 320}});
    SetModes({{QStringLiteral("按名称查找"), QStringLiteral("Code")}});
    // Suppliers may share a name: the rows are told apart by their Id.
    KeyField = QStringLiteral("Id");
    // 0 lifts the row limit, so every supplier is listed.
    RowLimit = 0;
    ToolBar1->hide();
    BtAdd->hide();
    resize(380, 360);
}

void TFrmFindSupplier::InitForm()
{
    TFrmFindQuery::InitForm();
    setWindowTitle(QStringLiteral("选择供应商"));
    DBGrid1->setFocus();
}

QString TFrmFindSupplier::SelectSql() const
{
    return QStringLiteral("SELECT Id, Code FROM Booksupplier");
}

QList<TSqlCondition> TFrmFindSupplier::SearchConditions(const QString&) const
{
    return {};
}
