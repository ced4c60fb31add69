#include "uFindBook.h"

#include "uDMData.h"
#include "uItemKind.h"

#include <QPushButton>

TFrmFindBook::TFrmFindBook(QWidget* parent) : TFrmFindQuery(parent)
{
    setObjectName(QStringLiteral("FrmFindBook"));
    SetColumns({{QStringLiteral("IsOut"), QStringLiteral("状态"), 48},
                {QStringLiteral("Code"), QStringLiteral("编号"), 85},
                {QStringLiteral("Name"), QStringLiteral("中文名称"), 150},
                {QStringLiteral("BookIsbn"), QStringLiteral("ISBN号"), 100},
                {QStringLiteral("SortCode"), QStringLiteral("分类号"), 63},
                {QStringLiteral("ReturnDate"), QStringLiteral("应还日"), 80},
                {QStringLiteral("IsLimit"), QStringLiteral("限制否"), 48}});
    SetModes({{QStringLiteral("按编码查找"), QStringLiteral("a.Code")},
              {QStringLiteral("按中文名称"), QStringLiteral("a.Name, a.Code")},
              {QStringLiteral("按类别查找"), QStringLiteral("a.SortCode, a.Code")}});
    BtAdd->setVisible(bool(AddBook()));
}

std::function<void(QWidget* parent)>& TFrmFindBook::AddBook()
{
    static std::function<void(QWidget*)> add;
    return add;
}

void TFrmFindBook::BtAddClick()
{
    if (!AddBook())
        return;
    AddBook()(this);
    Search();
}

void TFrmFindBook::InitForm()
{
    TFrmFindQuery::InitForm();
    setWindowTitle(QStringLiteral("选择图书"));
}

namespace {
const char* const kColumns = "a.Code, a.Name, a.SortCode, a.BookIsbn, a.IsOut, a.IsLimit, b.ReturnDate";
const char* const kLoans = " LEFT JOIN (SELECT Code, ReturnDate FROM Borrowinfo WHERE State = ?) b ON a.Code = b.Code";
} // namespace

QString TFrmFindBook::SelectSql() const
{
    return QStringLiteral("SELECT %1 FROM Bookinfo a%2").arg(QLatin1String(kColumns), QLatin1String(kLoans));
}

bool TFrmFindBook::TextListing(TTextListing* listing) const
{
    if (FindMode != 1)
        return false;
    *listing = {QStringLiteral("Bookinfo"), QLatin1String(kColumns), QLatin1String(kLoans), SelectValues()};
    return true;
}

QVariantList TFrmFindBook::SelectValues() const
{
    return {LoanState::Open};
}

QList<TSqlCondition> TFrmFindBook::SearchConditions(const QString& t) const
{
    return ItemSearchConditions(Db(), FindMode, QStringLiteral("a.Code"), QStringLiteral("Bookinfo"), t);
}
