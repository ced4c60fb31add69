/*
 * Builds one picker for books or periodicals, with the choice taken from the item kind. The
 * constructor sets the grid columns, the search modes and whether 增加 shows. columns(), loans() and
 * SelectSql() then build the query from the kind's item and loan tables. Each item is left-joined
 * to its open loan for a due date, and SelectValues() supplies the one bound parameter.
 */
#include "uFindBook.h"

#include "uDMData.h"
#include "uItemKind.h"

#include <QPushButton>

// m_kind is kept as a reference, so the kind passed in must outlive the picker.
TFrmFindItem::TFrmFindItem(const TItemKind& kind, QWidget* parent) : TFrmFindQuery(parent), m_kind(kind)
{
    const bool magz = kind.periodical;
    setObjectName(magz ? QStringLiteral("FrmFindMagz") : QStringLiteral("FrmFindBook"));
    const auto col = [](const char* field, const char* title, int width) {
        return TPickerColumn{QString::fromLatin1(field), QString::fromUtf8(title), width};
    };
    if (magz)
        SetColumns({col("IsOut", "状态", 52), col("Code", "编号", 71), col("Name", "名称", 130),
                    col("BookIsbn", "ISSN号", 90), col("Orderyear", "年度", 52), col("PeriodNo", "期号", 49),
                    col("ReturnDate", "应还日", 80), col("SortCode", "分类号", 59), col("IsLimit", "限制否", 48)});
    else
        SetColumns({col("IsOut", "状态", 48), col("Code", "编号", 85), col("Name", "中文名称", 150),
                    col("BookIsbn", "ISBN号", 100), col("SortCode", "分类号", 63), col("ReturnDate", "应还日", 80),
                    col("IsLimit", "限制否", 48)});
    SetModes({{QStringLiteral("按编码查找"), QStringLiteral("a.Code")},
              {magz ? QStringLiteral("按期刊名称") : QStringLiteral("按中文名称"), QStringLiteral("a.Name, a.Code")},
              {QStringLiteral("按类别查找"), QStringLiteral("a.SortCode, a.Code")}});
    // The button's visibility is fixed here, so an editor assigned after construction does not
    // show 增加 on this picker.
    BtAdd->setVisible(bool(AddItem(kind)));
}

std::function<void(QWidget* parent)>& TFrmFindItem::AddItem(const TItemKind& kind)
{
    // There are two function-local statics, one per kind, shared by every picker. The reference is
    // returned so that callers can assign the editor through it.
    static std::function<void(QWidget*)> book, magz;
    return kind.periodical ? magz : book;
}

void TFrmFindItem::BtAddClick()
{
    if (!AddItem(m_kind))
        return;
    AddItem(m_kind)(this);
    Search();
}

void TFrmFindItem::InitForm()
{
    TFrmFindQuery::InitForm();
    setWindowTitle(m_kind.periodical ? QStringLiteral("选择期刊") : QStringLiteral("选择图书"));
}

QString TFrmFindItem::columns() const
{
    QString c = QStringLiteral("a.Code, a.Name, a.SortCode, a.BookIsbn, a.IsOut, a.IsLimit, b.ReturnDate");
    if (m_kind.periodical)
        c += QStringLiteral(", a.Orderyear, a.PeriodNo");
    return c;
}

QString TFrmFindItem::loans() const
{
    // The LEFT JOIN keeps items with no open loan, whose ReturnDate is then null. The ?
    // placeholder is filled by SelectValues().
    return QStringLiteral(" LEFT JOIN (SELECT Code, ReturnDate FROM %1 WHERE State = ?) b ON a.Code = b.Code").arg(m_kind.loanTable);
}

QString TFrmFindItem::SelectSql() const
{
    return QStringLiteral("SELECT %1 FROM %2 a%3").arg(columns(), m_kind.itemTable, loans());
}

bool TFrmFindItem::TextListing(TTextListing* listing) const
{
    // Mode 1 is the second entry of SetModes, the name search ordered by a.Name, a.Code. Only that
    // mode offers a text listing.
    if (FindMode != 1)
        return false;
    *listing = {m_kind.itemTable, columns(), loans(), SelectValues()};
    return true;
}

QVariantList TFrmFindItem::SelectValues() const
{
    // This is the single value bound to the ? in loans(), so only open loans give a due date.
    return {LoanState::Open};
}

QList<TSqlCondition> TFrmFindItem::SearchConditions(const QString& t) const
{
    return ItemSearchConditions(Db(), FindMode, QStringLiteral("a.Code"), m_kind.itemTable, t);
}

TFrmFindBook::TFrmFindBook(QWidget* parent) : TFrmFindItem(TItemKind::Book(), parent) {}

std::function<void(QWidget* parent)>& TFrmFindBook::AddBook()
{
    return AddItem(TItemKind::Book());
}

TFrmFindMagz::TFrmFindMagz(QWidget* parent) : TFrmFindItem(TItemKind::Magazine(), parent) {}

std::function<void(QWidget* parent)>& TFrmFindMagz::AddMagz()
{
    return AddItem(TItemKind::Magazine());
}
