/*
 * A publisher picker on the generic query picker. It reads BookPub's name and ISBN, matches typed
 * text against the name and three search-code columns, and caps the rows a search returns. Adding
 * a publisher runs the editor and then searches again, so the new row can show.
 */
#include "uFindPublish.h"

#include "uBookPubDataEdit.h"
#include "uDMData.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmFindPublish::TFrmFindPublish(QWidget* parent) : TFrmFindQuery(parent)
{
    setObjectName(QStringLiteral("FrmFindPublish"));
    SetColumns({{QStringLiteral("Code"), QStringLiteral("出版社"), 260}, {QStringLiteral("Isbn"), QStringLiteral("ISBN"), 150}});
    SetModes({{QStringLiteral("按名称查找"), QStringLiteral("Isbn")}});
    LbNote = new QLabel(QStringLiteral("注意:名称支持按简拼五笔码查询!"), Panel2);
    LbNote->setObjectName(QStringLiteral("LbNote"));
    // The note goes after the first widget of the search row, and only when that panel's layout is
    // horizontal.
    if (auto* row = qobject_cast<QHBoxLayout*>(Panel2->layout()))
        row->insertWidget(1, LbNote);
}

void TFrmFindPublish::InitForm()
{
    TFrmFindQuery::InitForm();
    setWindowTitle(QStringLiteral("选择出版社"));
    Edit1->setFocus();
}

QString TFrmFindPublish::SelectSql() const
{
    return QStringLiteral("SELECT Code, Isbn FROM BookPub");
}

QList<TSqlCondition> TFrmFindPublish::SearchConditions(const QString& t) const
{
    if (t.isEmpty())
        return {};
    // A small table: one condition over the four columns.
    const TDbDialect& d = Db().dialect();
    // A substring match on any of Code, Py, Wb or Wbh; empty text gives no condition, and so every
    // row.
    return {LikeCondition(d, QStringLiteral("Code"), t, TLikeMode::Contains) || LikeCondition(d, QStringLiteral("Py"), t, TLikeMode::Contains)
            || LikeCondition(d, QStringLiteral("Wb"), t, TLikeMode::Contains) || LikeCondition(d, QStringLiteral("Wbh"), t, TLikeMode::Contains)};
}

std::unique_ptr<QAbstractItemModel> TFrmFindPublish::RunSearch(const QString& text)
{
    // Every publisher to start with, read as the grid scrolls; a search shows its first 30.
    RowLimit = text.trimmed().isEmpty() ? 0 : SearchLimit;
    return TFrmFindQuery::RunSearch(text);
}

void TFrmFindPublish::BtAddClick()
{
    {
        // The inner scope destroys the editor before the search runs again.
        TFrmBookPubDataEdit dlg(this);
        dlg.AddMode = 1;
        dlg.exec();
    }
    Search();
}
