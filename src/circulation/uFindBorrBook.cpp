/*
 * Lists the items now on loan, either books or periodicals as fixed by a flag at construction, for
 * the operator to pick one. The constructor lays out the grid columns and the search modes for
 * that kind. kind() then supplies the item table and loan view that SelectSql and TextListing
 * join. Both statements keep only loans in the open state, bound through SelectValues. The title
 * mode is led by the item table and gets a word listing over titles; the other modes read the open
 * loans first and attach their items.
 */
#include "uFindBorrBook.h"

#include "uDMData.h"
#include "uItemKind.h"

#include <QPushButton>

// The public constructor always builds the book variant; the periodical columns are reached only
// through the protected constructor.
TFrmFindBorrBook::TFrmFindBorrBook(QWidget* parent) : TFrmFindBorrBook(false, parent)
{
}

TFrmFindBorrBook::TFrmFindBorrBook(bool periodical, QWidget* parent) : TFrmFindQuery(parent), m_periodical(periodical)
{
    // The column field names must match what columns() selects: Orderyear and PeriodNo are listed
    // only here because columns() appends them only for periodicals.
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
        // Mode index 1, the title search, is the one SelectSql and TextListing single out, so
        // reordering these entries changes which statement a mode runs; ties fall back to b.Code.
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
    // With the add button hidden, the picker only chooses among existing loans.
    BtAdd->hide();
}

void TFrmFindBorrBook::InitForm()
{
    TFrmFindQuery::InitForm();
    setWindowTitle(m_periodical ? QStringLiteral("选择借出期刊") : QStringLiteral("选择借出图书"));
}

const TItemKind& TFrmFindBorrBook::kind() const
{
    return m_periodical ? TItemKind::Magazine() : TItemKind::Book();
}

QString TFrmFindBorrBook::columns(const QString& code) const
{
    // Example for a book, with code "b.Code": "b.Code, a.Name, a.SortCode, a.BookIsbn, a.IsOut,
    // a.IsLimit, b.ReturnDate, b.BorrowDate, b.Rcode, b.RName"; a periodical adds "a.Orderyear,
    // a.PeriodNo" before BorrowDate.
    return code + QStringLiteral(", a.Name, a.SortCode, a.BookIsbn, a.IsOut, a.IsLimit, b.ReturnDate")
        + (m_periodical ? QStringLiteral(", a.Orderyear, a.PeriodNo") : QString()) + QStringLiteral(", b.BorrowDate, b.Rcode, b.RName");
}

// Each statement carries exactly one placeholder, the loan state, which SelectValues must fill. In
// the default modes the state filter sits inside the subquery before the LEFT JOIN, so an item
// with no open loan never appears.
QString TFrmFindBorrBook::SelectSql() const
{
    const QString& items = kind().itemTable;
    const QString& loans = kind().loanView;
    // By title the items lead, in title order along their name index, each asking for its open
    // loan: the first screen is then met at once, where reading every open loan first would sort
    // them all. A loan without its item has no title to match.
    if (FindMode == 1)
        return QStringLiteral("SELECT %1 FROM %2 a %4 %3 b ON b.Code = a.Code AND b.State = ?")
            .arg(columns(QStringLiteral("b.Code")), items, loans, Db().dialect().leadingJoin());
    // The open loans with their items; a loan whose item is gone still lists its code.
    return QStringLiteral("SELECT %1 FROM (SELECT Code, ReturnDate, BorrowDate, Rcode, RName FROM %3 WHERE State = ?) b "
                          "LEFT JOIN %2 a ON a.Code = b.Code")
        .arg(columns(QStringLiteral("b.Code")), items, loans);
}

bool TFrmFindBorrBook::TextListing(TTextListing* listing) const
{
    // Returns false for every mode but the title search and leaves `listing` untouched then.
    if (FindMode != 1)
        return false;
    // The titles holding the word in order, each title's copies, each copy's open loan (the
    // copy's code is the loan's).
    *listing = {kind().itemTable, columns(QStringLiteral("a.Code")),
                QStringLiteral(" %1 %2 b ON b.Code = a.Code AND b.State = ?")
                    .arg(Db().dialect().leadingJoin(), kind().loanView),
                SelectValues()};
    // Here the code comes from the item side, since the item table leads the listing.
    return true;
}

QVariantList TFrmFindBorrBook::SelectValues() const
{
    // The single value bound to the State = ? placeholder of both SelectSql and TextListing.
    return {LoanState::Open};
}

QList<TSqlCondition> TFrmFindBorrBook::SearchConditions(const QString& t) const
{
    // The typed text is turned into conditions per mode by the shared helper, with the loan's code
    // column and this kind's item table.
    return ItemSearchConditions(Db(), FindMode, QStringLiteral("b.Code"), kind().itemTable, t);
}
