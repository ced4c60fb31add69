#include "uBookDest.h"

#include "uContainsIndex.h"
#include "uDMData.h"
#include "uItemKind.h"
#include "uMagzDest.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFrmBookDest::TFrmBookDest(QWidget* parent) : TFrmBookDest(false, parent)
{
}

TFrmBookDest::TFrmBookDest(bool periodical, QWidget* parent) : TFrmLoanList(parent), m_periodical(periodical)
{
    setObjectName(periodical ? QStringLiteral("FrmMagzDest") : QStringLiteral("FrmBookDest"));
    setWindowTitle(QStringLiteral("预约记录"));
    HelpTopic = THelpTopic::Reservations;
    if (periodical)
        SetColumns({{QStringLiteral("Rcode"), QStringLiteral("读者编号"), 73},
                    {QStringLiteral("ReaderName"), QStringLiteral("读者姓名"), 74},
                    {QStringLiteral("BorrowDate"), QStringLiteral("预约日期"), 80},
                    {QStringLiteral("Code"), QStringLiteral("期刊编号"), 75},
                    {QStringLiteral("BookName"), QStringLiteral("期刊名称"), 127},
                    {QStringLiteral("Orderyear"), QStringLiteral("年度"), 70},
                    {QStringLiteral("PeriodNo"), QStringLiteral("期号"), 80}});
    else
        SetColumns({{QStringLiteral("Rcode"), QStringLiteral("读者编号"), 77},
                    {QStringLiteral("ReaderName"), QStringLiteral("读者姓名"), 71},
                    {QStringLiteral("BorrowDate"), QStringLiteral("预约日期"), 80},
                    {QStringLiteral("Code"), QStringLiteral("图书编号"), 86},
                    {QStringLiteral("BookName"), QStringLiteral("图书名称"), 142}});

    EditCode = new QLineEdit(this);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    EditCode->setToolTip(QStringLiteral("输入图书编号/名称,回车!"));
    BtDelete = new QPushButton(QStringLiteral("删除记录"), this);
    BtDelete->setObjectName(QStringLiteral("BtDelete"));
    BtLook = new QPushButton(QStringLiteral("联系信息"), this);
    BtLook->setObjectName(QStringLiteral("BtLook"));
    BtClose = new QPushButton(QStringLiteral("关闭"), this);
    BtClose->setObjectName(QStringLiteral("BtClose"));
    for (QPushButton* b : {BtDelete, BtLook, BtClose})
        b->setAutoDefault(false);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("图书编号\\名称"), this));
    search->addWidget(EditCode, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtDelete);
    buttons->addWidget(BtLook);
    buttons->addWidget(BtClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(periodical ? 600 : 520, 380);

    ConnectGuarded(BtDelete, &QPushButton::clicked, &TFrmBookDest::BtDeleteClick);
    ConnectGuarded(BtLook, &QPushButton::clicked, &TFrmBookDest::BtLookClick);
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(DBGrid1, &QTableView::doubleClicked, &TFrmBookDest::BtLookClick);
    EditCode->installEventFilter(this);
    AttachKeyHandler(EditCode);
}

void TFrmBookDest::OpenReservations(const TSqlCondition& condition)
{
    OpenList(ReservationStatement(m_periodical, condition));
}

TPagedStatement TFrmBookDest::ReservationStatement(bool periodical, const TSqlCondition& condition)
{
    const QString items = periodical ? QStringLiteral("Magzinfo") : QStringLiteral("Bookinfo");
    const QString loans = periodical ? QStringLiteral("Borrowinfo1") : QStringLiteral("Borrowinfo");
    const QString extra = periodical ? QStringLiteral(", b.Orderyear, b.PeriodNo") : QString();
    const TSqlCondition where = TSqlCondition(QStringLiteral("a.State = ?"), {LoanState::Reserved}) && condition;
    return {QStringLiteral("SELECT a.Id, a.Code, b.Name AS BookName, a.Rcode, c.Name AS ReaderName, a.BorrowDate%1 "
                           "FROM %2 a LEFT JOIN %3 b ON a.Code = b.Code LEFT JOIN Readerinfo c ON a.Rcode = c.Code%4")
                .arg(extra, loans, items, where.whereClause()),
            where.values(), QStringLiteral("BorrowDate"), QStringLiteral("Id")};
}

TSqlCondition TFrmBookDest::SearchCondition(TDbConnection& conn, bool periodical, const QString& t)
{
    const QString items = periodical ? QStringLiteral("Magzinfo") : QStringLiteral("Bookinfo");
    // Few items found by title: their reservations are picked by code, without reading every
    // reservation's item; a word held by more items than this is met sooner along the
    // reservations in date order, testing their items' titles.
    constexpr int fewItems = 10000;
    bool byKey = false;
    const TSqlCondition titles = TContainsIndex::NameSearch(conn, items, QStringLiteral("k."), t, TNameSearch::Name, fewItems, &byKey);
    const TSqlCondition name =
        byKey ? TSqlCondition(QStringLiteral("a.Code IN (SELECT k.Code FROM %1 k WHERE %2)").arg(items, titles.sql()), titles.values())
              : TSqlCondition(conn.dialect().like(QStringLiteral("b.Name")), {LikePattern(t)});
    return TSqlCondition(QStringLiteral("a.Code = ?"), {t}) || name;
}

void TFrmBookDest::EditCodeKeyPress()
{
    if (!CheckInputText(EditCode))
        return;
    OpenReservations(SearchCondition(Db(), m_periodical, EditCode->text().trimmed()));
}

void TFrmBookDest::BtDeleteClick()
{
    if (RowCount() == 0)
        return;
    const QString loans = m_periodical ? QStringLiteral("Borrowinfo1") : QStringLiteral("Borrowinfo");
    Db().exec(QStringLiteral("DELETE FROM %1 WHERE Id = ? AND State = ?").arg(loans), {CurrentValue(QStringLiteral("Id")), LoanState::Reserved});
    Requery();
}

void TFrmBookDest::BtLookClick()
{
    ShowContacts(QStringLiteral("Rcode"));
}

bool TFrmBookDest::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditCode && IsEnterPress(event)) {
        EditCodeKeyPress();
        return true;
    }
    return TFrmLoanList::FormEventFilter(watched, event);
}

void ShowReservations(bool periodical, const TSqlCondition& condition, QWidget* parent)
{
    std::unique_ptr<TFrmBookDest> dlg = periodical ? std::make_unique<TFrmMagzDest>(parent) : std::make_unique<TFrmBookDest>(parent);
    dlg->OpenReservations(condition);
    dlg->exec();
}
