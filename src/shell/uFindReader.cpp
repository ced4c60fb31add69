/*
 * Adapts the generic find-query form to choosing a reader from Readerinfo. The constructor fixes
 * six columns and three search modes. The overrides supply the base query, a search condition for
 * each mode, a text listing for name searches only, and a row limit that depends on the search
 * text. FindMode counts the modes in the order SetModes lists them: 0 by code, 1 by name, 2 by
 * department.
 */
#include "uFindReader.h"

#include "uContainsIndex.h"
#include "uDMData.h"

#include <QPushButton>

TFrmFindReader::TFrmFindReader(QWidget* parent) : TFrmFindQuery(parent)
{
    setObjectName(QStringLiteral("FrmFindReader"));
    SetColumns({{QStringLiteral("Code"), QStringLiteral("读者编号"), 89},
                {QStringLiteral("Name"), QStringLiteral("读者姓名"), 99},
                {QStringLiteral("TelDay"), QStringLiteral("电话(日)"), 96},
                {QStringLiteral("HandTel"), QStringLiteral("手机"), 107},
                {QStringLiteral("TelNight"), QStringLiteral("电话(夜)"), 91},
                {QStringLiteral("Department"), QStringLiteral("部门"), 92}});
    SetModes({{QStringLiteral("按编码查找"), QStringLiteral("Code")},
              {QStringLiteral("按姓名查找"), QStringLiteral("Name, Code")},
              {QStringLiteral("按部门查找"), QStringLiteral("Department, Code")}});
    BtAdd->hide();   // readers are added in the reader list
}

void TFrmFindReader::InitForm()
{
    TFrmFindQuery::InitForm();
    setWindowTitle(QStringLiteral("选择读者"));
}

QString TFrmFindReader::SelectSql() const
{
    return QStringLiteral("SELECT Code, Name, TelDay, HandTel, TelNight, Department FROM Readerinfo");
}

bool TFrmFindReader::TextListing(TTextListing* listing) const
{
    // Only the name mode (1) gets a text listing; every other mode returns false and leaves
    // *listing as it was.
    if (FindMode != 1)
        return false;
    *listing = {QStringLiteral("Readerinfo"), QStringLiteral("a.Code, a.Name, a.TelDay, a.HandTel, a.TelNight, a.Department"), {}, {}};
    return true;
}

QList<TSqlCondition> TFrmFindReader::SearchConditions(const QString& t) const
{
    // Empty text adds no condition, so the search covers the whole table.
    if (t.isEmpty())
        return {};
    const TDbDialect& d = Db().dialect();
    switch (FindMode) {
    case 1: return {TContainsIndex::NameSearch(Db(), QStringLiteral("Readerinfo"), QString(), t, TNameSearch::NameOrCodes)};
    case 2: return {LikeCondition(d, QStringLiteral("Department"), t, TLikeMode::Contains)};
    default: break;
    }
    // Mode 0 and any mode not handled above fall back to a prefix match on Code.
    return {PrefixCondition(d, QStringLiteral("Code"), t)};
}

std::unique_ptr<QAbstractItemModel> TFrmFindReader::RunSearch(const QString& text)
{
    // Text that is blank after trimming, such as "  ", gets a limit of 1000 rows; any other text
    // gets 20.
    RowLimit = text.trimmed().isEmpty() ? 1000 : 20;
    return TFrmFindQuery::RunSearch(text);
}
