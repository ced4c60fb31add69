/*
 * Lists open reservations (loan rows in the Reserved state) of books or periodicals, with the
 * item's title and the reader's name, and lets the operator search them, delete one or look up a
 * reader's contacts. ReservationStatement builds the plain list under a caller's condition.
 * SearchStatement builds the search typed into EditCode, a whole item code or part of a title, as
 * a union of a title arm over the reservations' contains index and an exact-code arm.
 * m_periodical, fixed at construction, picks Magzinfo and Borrowinfo1 over Bookinfo and Borrowinfo
 * and adds the year and issue columns.
 */
#include "uBookDest.h"

#include "uContainsIndex.h"
#include "uDMData.h"
#include "uItemKind.h"
#include "uMagzDest.h"
#include "uMessages.h"
#include "uSearchText.h"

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

// The periodical flag sets the object name, the columns and the width; the grid itself comes from
// TFrmLoanList.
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
    // No button is auto-default, so Enter in the search box presses none of them; FormEventFilter
    // turns that Enter into a search.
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

// The Reserved state is ANDed with the caller's condition. The joins are LEFT, so a reservation
// whose item or reader row is gone still lists, with a null name. BorrowDate and then Id are
// handed on as the ordering columns.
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

TPagedStatement TFrmBookDest::SearchStatement(TDbConnection& conn, bool periodical, const QString& t)
{
    const TDbDialect& d = conn.dialect();
    const TSqlCondition byCode(QStringLiteral("a.Code = ?"), {t});
    const TSqlCondition byTitle(d.like(QStringLiteral("b.Name")), {LikePattern(t)});
    // An empty text takes the plain statement, with the code test and the title test ORed as its
    // condition.
    if (t.isEmpty())
        return ReservationStatement(periodical, byCode || byTitle);
    const bool lite = d.engine() == TDbEngine::SQLite;
    const QString items = periodical ? QStringLiteral("Magzinfo") : QStringLiteral("Bookinfo");
    const QString loans = periodical ? QStringLiteral("Borrowinfo1") : QStringLiteral("Borrowinfo");
    const QString columns = QStringLiteral("a.Code, b.Name AS BookName, a.Rcode, c.Name AS ReaderName");
    const QString extra = periodical ? QStringLiteral(", b.Orderyear, b.PeriodNo") : QString();
    const QString joins = QStringLiteral(" LEFT JOIN %1 b ON a.Code = b.Code LEFT JOIN Readerinfo c ON a.Rcode = c.Code").arg(items);
    QStringList arms;
    QVariantList values;
    // The reservations of the titles holding the text, in date order along the reservations'
    // contains index, so the first screen is met at once however common the text.
    const TContainsIndex::TWord word = TContainsIndex::FindIn(conn, TContainsIndex::ReservedGramTable(loans), t);
    // When the word is absent from the index, no title arm is built.
    if (!word.Absent()) {
        TSqlCondition where = word.Piece(QStringLiteral("t")) && TSqlCondition(QStringLiteral("a.State = ?"), {LoanState::Reserved});
        // A non-empty Holds test is added on the lower-cased title. Outside SQLite the name is
        // cast to text before it is lowered.
        if (const TSqlCondition holds = word.Holds(lite ? QStringLiteral("lower(b.Name)") : QStringLiteral("lower(CAST(b.Name AS TEXT))"));
            !holds.isEmpty())
            where = where && holds;
        arms << QStringLiteral("SELECT t.Id AS Id, %1, t.BorrowDate AS BorrowDate%2 FROM %3 t %4 %5 a ON a.Id = t.Id%6 WHERE %7")
                    .arg(columns, extra, TContainsIndex::ReservedGramTable(loans), d.leadingJoin(), loans, joins, where.sql());
        values += where.values();
    }
    // Those of the item code typed whose title does not hold it, when there are any.
    const TSqlCondition codeArm = TSqlCondition(QStringLiteral("a.State = ?"), {LoanState::Reserved}) && byCode &&
                                  TSqlCondition(QStringLiteral("(b.Name IS NULL OR NOT (%1))").arg(byTitle.sql()), byTitle.values());
    // The probe leaves the code arm out unless a reservation with exactly this code exists. The
    // arm drops rows whose title matches, so UNION ALL lists none twice. A null title would make
    // NOT (...) null rather than true, hence the IS NULL test.
    if (conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Code = ? AND State = ?").arg(loans), {t, LoanState::Reserved}).isValid()) {
        arms << QStringLiteral("SELECT a.Id AS Id, %1, a.BorrowDate AS BorrowDate%2 FROM %3 a%4 WHERE %5").arg(columns, extra, loans, joins, codeArm.sql());
        values += codeArm.values();
    }
    // With neither arm, the plain statement under 1 = 0 gives an empty list with the usual
    // columns.
    if (arms.isEmpty())
        return ReservationStatement(periodical, TSqlCondition(QStringLiteral("1 = 0")));
    // PostgreSQL plans each arm of a union for all its rows: there each is sorted on its own.
    if (!lite && arms.size() > 1)
        for (qsizetype i = 0; i < arms.size(); ++i)
            arms[i] = QStringLiteral("SELECT * FROM (%1 ORDER BY BorrowDate, Id) x%2").arg(arms[i]).arg(i);
    // Each arm aliases Id and BorrowDate, so the whole union exposes the same ordering columns as
    // the plain statement.
    return {arms.join(QStringLiteral(" UNION ALL ")), values, QStringLiteral("BorrowDate"), QStringLiteral("Id")};
}

// Runs on Enter in EditCode. CheckInputText can stop it. The trimmed text must then fit the item
// table's Code and Name columns, or the refusal names EditCode. Only then does the search
// statement open.
void TFrmBookDest::EditCodeKeyPress()
{
    if (!CheckInputText(EditCode))
        return;
    // The item's code whole, or a part of its title.
    const QString t = EditCode->text().trimmed();
    const QString items = m_periodical ? QStringLiteral("Magzinfo") : QStringLiteral("Bookinfo");
    if (RefuseSearch(TSearchText::Refusal(t, items, {QStringLiteral("Code"), QStringLiteral("Name")}), {EditCode}))
        return;
    OpenList(SearchStatement(Db(), m_periodical, t));
}

// Deletes the grid's current reservation only while it is still in the Reserved state, so a row
// that has become a loan since the list was read stays. The list is then read again.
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
    // Enter in the search box is consumed here, so no other handler acts on it.
    if (watched == EditCode && IsEnterPress(event)) {
        EditCodeKeyPress();
        return true;
    }
    return TFrmLoanList::FormEventFilter(watched, event);
}

// The dialog class follows the periodical flag. The dialog is modal and is destroyed when exec
// returns.
void ShowReservations(bool periodical, const TSqlCondition& condition, QWidget* parent)
{
    std::unique_ptr<TFrmBookDest> dlg = periodical ? std::make_unique<TFrmMagzDest>(parent) : std::make_unique<TFrmBookDest>(parent);
    dlg->OpenReservations(condition);
    dlg->exec();
}
