/*
 * Defines the periodical picker: nine display columns and three modes (by code, by name, by
 * class), over Magzinfo left-joined to loans from Borrowinfo1 whose State is bound to
 * LoanState::Open. The name mode lists rows through TextListing and the contains index, and the
 * other modes through ItemSearchConditions on a.Code. 增加 calls a process-wide hook and then
 * searches again.
 */
#include "uFindMagz.h"

#include "uDMData.h"
#include "uItemKind.h"

#include <QPushButton>

TFrmFindMagz::TFrmFindMagz(QWidget* parent) : TFrmFindQuery(parent)
{
    setObjectName(QStringLiteral("FrmFindMagz"));
    SetColumns({{QStringLiteral("IsOut"), QStringLiteral("状态"), 52},
                {QStringLiteral("Code"), QStringLiteral("编号"), 71},
                {QStringLiteral("Name"), QStringLiteral("名称"), 130},
                {QStringLiteral("BookIsbn"), QStringLiteral("ISSN号"), 90},
                {QStringLiteral("Orderyear"), QStringLiteral("年度"), 52},
                {QStringLiteral("PeriodNo"), QStringLiteral("期号"), 49},
                {QStringLiteral("ReturnDate"), QStringLiteral("应还日"), 80},
                {QStringLiteral("SortCode"), QStringLiteral("分类号"), 59},
                {QStringLiteral("IsLimit"), QStringLiteral("限制否"), 48}});
    SetModes({{QStringLiteral("按编码查找"), QStringLiteral("a.Code")},
              {QStringLiteral("按期刊名称"), QStringLiteral("a.Name, a.Code")},
              {QStringLiteral("按类别查找"), QStringLiteral("a.SortCode, a.Code")}});
    // Visibility is decided once, at construction, so a hook set later does not show the button on
    // an existing picker.
    BtAdd->setVisible(bool(AddMagz()));
}

std::function<void(QWidget* parent)>& TFrmFindMagz::AddMagz()
{
    // A function-local static gives every picker one shared hook.
    static std::function<void(QWidget*)> add;
    return add;
}

void TFrmFindMagz::BtAddClick()
{
    if (!AddMagz())
        return;
    AddMagz()(this);
    // Searching again after the editor lets the new copy appear in the grid.
    Search();
}

void TFrmFindMagz::InitForm()
{
    TFrmFindQuery::InitForm();
    setWindowTitle(QStringLiteral("选择期刊"));
}

namespace {
const char* const kColumns = "a.Code, a.Name, a.SortCode, a.BookIsbn, a.IsOut, a.IsLimit, b.ReturnDate, a.Orderyear, a.PeriodNo";
// The placeholder is bound by SelectValues; with the LEFT JOIN, ReturnDate is null for a copy with
// no matching loan.
const char* const kLoans = " LEFT JOIN (SELECT Code, ReturnDate FROM Borrowinfo1 WHERE State = ?) b ON a.Code = b.Code";
} // namespace

QString TFrmFindMagz::SelectSql() const
{
    return QStringLiteral("SELECT %1 FROM Magzinfo a%2").arg(QLatin1String(kColumns), QLatin1String(kLoans));
}

bool TFrmFindMagz::TextListing(TTextListing* listing) const
{
    // Only the name mode lists by text order; the listing reuses SelectValues as joinValues so the
    // placeholder in the loan join is bound there too.
    if (FindMode != 1)
        return false;
    *listing = {QStringLiteral("Magzinfo"), QLatin1String(kColumns), QLatin1String(kLoans), SelectValues()};
    return true;
}

QVariantList TFrmFindMagz::SelectValues() const
{
    return {LoanState::Open};
}

QList<TSqlCondition> TFrmFindMagz::SearchConditions(const QString& t) const
{
    // The conditions use a.Code and Magzinfo with the default keyRows.
    return ItemSearchConditions(Db(), FindMode, QStringLiteral("a.Code"), QStringLiteral("Magzinfo"), t);
}
