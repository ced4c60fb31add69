#include "uFindBorrBook.h"

#include "uDMData.h"
#include "uItemKind.h"

#include <QPushButton>

TFrmFindBorrBook::TFrmFindBorrBook(QWidget* parent) : TFrmFindBorrBook(false, parent)
{
}

TFrmFindBorrBook::TFrmFindBorrBook(bool periodical, QWidget* parent) : TFrmFindQuery(parent), m_periodical(periodical)
{
    if (periodical) {
        setObjectName(QStringLiteral("FrmFindBorrMagz"));
        SetColumns({{QStringLiteral("IsOut"), QStringLiteral("状态"), 52},
                    {QStringLiteral("Code"), QStringLiteral("编号"), 71},
                    {QStringLiteral("Name"), QStringLiteral("名称"), 130},
                    {QStringLiteral("RName"), QStringLiteral("读者姓名"), 61},
                    {QStringLiteral("BookIsbn"), QStringLiteral("ISSN号"), 90},
                    {QStringLiteral("Orderyear"), QStringLiteral("年度"), 52},
                    {QStringLiteral("PeriodNo"), QStringLiteral("期号"), 49},
                    {QStringLiteral("BorrowDate"), QStringLiteral("借出日期"), 80},
                    {QStringLiteral("ReturnDate"), QStringLiteral("应还日"), 80},
                    {QStringLiteral("SortCode"), QStringLiteral("分类号"), 59},
                    {QStringLiteral("IsLimit"), QStringLiteral("限制否"), 48}});
        SetModes({{QStringLiteral("按编码查找"), QStringLiteral("b.Code")},
                  {QStringLiteral("按期刊名称"), QStringLiteral("a.Name, b.Code")},
                  {QStringLiteral("按类别查找"), QStringLiteral("a.SortCode, b.Code")}});
    } else {
        setObjectName(QStringLiteral("FrmFindBorrBook"));
        SetColumns({{QStringLiteral("IsOut"), QStringLiteral("状态"), 48},
                    {QStringLiteral("Code"), QStringLiteral("编号"), 85},
                    {QStringLiteral("Name"), QStringLiteral("中文名称"), 150},
                    {QStringLiteral("BookIsbn"), QStringLiteral("ISBN号"), 100},
                    {QStringLiteral("RName"), QStringLiteral("读者姓名"), 70},
                    {QStringLiteral("BorrowDate"), QStringLiteral("借书日期"), 80},
                    {QStringLiteral("ReturnDate"), QStringLiteral("应还日"), 80},
                    {QStringLiteral("SortCode"), QStringLiteral("分类号"), 63},
                    {QStringLiteral("IsLimit"), QStringLiteral("限制否"), 48}});
        SetModes({{QStringLiteral("按编码查找"), QStringLiteral("b.Code")},
                  {QStringLiteral("按中文名称"), QStringLiteral("a.Name, b.Code")},
                  {QStringLiteral("按类别查找"), QStringLiteral("a.SortCode, b.Code")}});
    }
    BtAdd->hide();
}

void TFrmFindBorrBook::InitForm()
{
    TFrmFindQuery::InitForm();
    setWindowTitle(m_periodical ? QStringLiteral("选择借出期刊") : QStringLiteral("选择借出图书"));
}

QString TFrmFindBorrBook::SelectSql() const
{
    // The open loans with their items; a loan whose item is gone still lists its code.
    return m_periodical
               ? QStringLiteral("SELECT b.Code, a.Name, a.SortCode, a.BookIsbn, a.IsOut, a.IsLimit, b.ReturnDate, a.Orderyear, "
                                "a.PeriodNo, b.BorrowDate, b.Rcode, b.RName FROM (SELECT Code, ReturnDate, BorrowDate, Rcode, RName "
                                "FROM QryBorrow1 WHERE State = ?) b LEFT JOIN Magzinfo a ON a.Code = b.Code")
               : QStringLiteral("SELECT b.Code, a.Name, a.SortCode, a.BookIsbn, a.IsOut, a.IsLimit, b.ReturnDate, b.BorrowDate, "
                                "b.Rcode, b.RName FROM (SELECT Code, ReturnDate, BorrowDate, Rcode, RName "
                                "FROM QryBorrow WHERE State = ?) b LEFT JOIN Bookinfo a ON a.Code = b.Code");
}

QVariantList TFrmFindBorrBook::SelectValues() const
{
    return {LoanState::Open};
}

QList<TSqlCondition> TFrmFindBorrBook::SearchConditions(const QString& t) const
{
    // The loans are listed in title order from the loans' side: the titles found are read by key
    // unless there are very many.
    return ItemSearchConditions(Db(), FindMode, QStringLiteral("b.Code"), m_periodical ? QStringLiteral("Magzinfo") : QStringLiteral("Bookinfo"),
                                t, TContainsIndex::JoinedListRows);
}
