// The circulation rules of both desks, on both engines: reader loads and their refusals, the
// scans of the three modes, fines, reservations and what each save writes.

#include "DeskFixture.h"
#include "IsbnForms.h"

#include <latch>
#include <thread>

namespace {
class DeskRulesTest : public DeskFixture {};
} // namespace

TEST_P(DeskRulesTest, ReaderLoadRefusesWhoMayNotBorrow)
{
    const QString word = kind().word;
    item(QStringLiteral("B4"), QStringLiteral("线性代数"));
    reader(QStringLiteral("R3"), QStringLiteral("王五"), QStringLiteral("学生"), true);
    reader(QStringLiteral("R4"), QStringLiteral("赵六"), QStringLiteral("学生"));
    reader(QStringLiteral("R5"), QStringLiteral("钱七"), QStringLiteral("学生"));
    loan(QStringLiteral("B1"), QStringLiteral("R4"), LoanState::Open, kToday.addDays(-40), kToday.addDays(-10));
    loan(QStringLiteral("B4"), QStringLiteral("R4"), LoanState::Open, kToday.addDays(-30), kToday);
    loan(QStringLiteral("B2"), QStringLiteral("R4"), LoanState::Open, kToday.addDays(-35), kToday.addDays(-1));
    loan(QStringLiteral("B3"), QStringLiteral("R5"), LoanState::Returned, kToday.addDays(-50), kToday.addDays(-10), 0,
         QStringLiteral("0.1"));
    loan(QStringLiteral("B1"), QStringLiteral("R5"), LoanState::Returned, kToday.addDays(-90), kToday.addDays(-60), 0,
         QStringLiteral("0.2"));
    loan(QStringLiteral("B2"), QStringLiteral("R5"), LoanState::Returned, kToday.addDays(-90), kToday.addDays(-60), 0,
         QStringLiteral("5"), true);

    struct Case {
        TDeskMode mode;
        QString reader;
        bool served;
        QString message;
    };
    const QList<Case> cases{
        {TDeskMode::Borrow, QStringLiteral("nobody"), false, {}},
        {TDeskMode::Borrow, QStringLiteral("r3"), false, QStringLiteral("此读者已经被停用!")},
        {TDeskMode::Return, QStringLiteral("R3"), true, {}},
        // Each overdue item once, in loan order, code directly followed by title.
        {TDeskMode::Borrow, QStringLiteral("R4"), false, word + QStringLiteral("B1数据库原理,B2高等数学逾期未还，不能再借!")},
        {TDeskMode::Return, QStringLiteral("R4"), true, {}},
        {TDeskMode::Borrow, QStringLiteral("R5"), false, kind().fineWord + QStringLiteral("0.3未缴清，请先缴纳罚款!")},
        {TDeskMode::Borrow, QStringLiteral("R1"), true, {}},
    };
    for (const Case& c : cases) {
        desk->setMode(c.mode);
        clearSaid();
        EXPECT_EQ(load(c.reader), c.served) << c.reader.toStdString();
        EXPECT_EQ(said, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.reader.toStdString();
        EXPECT_EQ(desk->reader().loaded, c.served);
        if (!c.served) {
            EXPECT_TRUE(desk->reader().name.isEmpty());
            EXPECT_TRUE(desk->lines().isEmpty());
        }
    }
    if (!periodical()) {
        desk->setMode(TDeskMode::Renew);
        clearSaid();
        EXPECT_FALSE(load(QStringLiteral("R3")));
        EXPECT_EQ(said, QStringList{QStringLiteral("此读者已经被停用!")});
        // A reader with overdue loans may still renew.
        EXPECT_TRUE(load(QStringLiteral("R4")));
    }
}

TEST_P(DeskRulesTest, FinesOfTheOtherItemKindDoNotBlock)
{
    const QString otherTable = periodical() ? QStringLiteral("Borrowinfo") : QStringLiteral("Borrowinfo1");
    db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ExceedFund, IsPay) VALUES ('X', 'R1', '已还', ?, 3, ?)")
                  .arg(otherTable),
              {kToday.addDays(-20), false});
    EXPECT_TRUE(load(QStringLiteral("R1")));
    EXPECT_TRUE(said.isEmpty());
}

TEST_P(DeskRulesTest, LimitsComeFromEveryLoadedReadersType)
{
    reader(QStringLiteral("R9"), QStringLiteral("无类别"), QStringLiteral("不存在的类别"));
    ASSERT_TRUE(load(QStringLiteral("R2")));
    EXPECT_EQ(desk->ceQty(), 10);
    EXPECT_EQ(desk->limitDay(), 60);
    ASSERT_TRUE(load(QStringLiteral("R9")));
    // Nothing is inherited from the teacher loaded before.
    EXPECT_EQ(desk->ceQty(), 0);
    EXPECT_EQ(scan(QStringLiteral("B1")), TScanResult::Refused);
    EXPECT_EQ(lastSaid(), QStringLiteral("借书数量超出0本,不能再借!"));
}

TEST_P(DeskRulesTest, BorrowScanChecks)
{
    item(QStringLiteral("L1"), QStringLiteral("限制本"), {}, QStringLiteral("限制"));
    item(QStringLiteral("W1"), QStringLiteral("报废本"), {}, {}, QStringLiteral("报废"));
    item(QStringLiteral("O1"), QStringLiteral("借出本"));
    item(QStringLiteral("V1"), QStringLiteral("预约本"));
    loan(QStringLiteral("O1"), QStringLiteral("R2"), LoanState::Open, kToday.addDays(-3), QDate(2026, 7, 1));
    loan(QStringLiteral("V1"), QStringLiteral("R2"), LoanState::Reserved, kToday.addDays(-2));
    ASSERT_TRUE(load(QStringLiteral("R1")));

    struct Case {
        QString code;
        QList<bool> answers;   // to the question asked, if any
        TScanResult result;
        QString message;
        QString line;   // code:state of the line added, if any
    };
    const QList<Case> cases{
        {QStringLiteral("NOPE"), {}, TScanResult::Refused, QStringLiteral("无此编号图书,请重新输入!"), {}},
        {QStringLiteral("l1"), {}, TScanResult::Refused, QStringLiteral("此读者被限制借出此书!"), {}},
        {QStringLiteral("W1"), {}, TScanResult::Refused, QStringLiteral("此书已经报废,不能借出!"), {}},
        {QStringLiteral("V1"), {}, TScanResult::Refused, QStringLiteral("此书已经被他人预约,不能借出!"), {}},
        {QStringLiteral("O1"), {false}, TScanResult::Ignored, QStringLiteral("这本书被借出了,应还日为2026-07-01,是否预约？"), {}},
        {QStringLiteral("O1"), {true}, TScanResult::Added, QStringLiteral("这本书被借出了,应还日为2026-07-01,是否预约？"),
         QStringLiteral("O1:预约")},
        {QStringLiteral("o1"), {}, TScanResult::Ignored, {}, {}},
        {QStringLiteral("9787302154358"), {}, TScanResult::Added, {}, QStringLiteral("B1:新借")},
        {QStringLiteral("B1"), {}, TScanResult::Ignored, {}, {}},
    };
    for (const Case& c : cases) {
        clearSaid();
        answers.assign(c.answers.begin(), c.answers.end());
        const qsizetype before = desk->lines().size();
        EXPECT_EQ(scan(c.code), c.result) << c.code.toStdString();
        EXPECT_EQ(lastSaid(), c.message) << c.code.toStdString();
        if (c.line.isEmpty())
            EXPECT_EQ(desk->lines().size(), before) << c.code.toStdString();
        else
            EXPECT_TRUE(states().contains(c.line)) << c.code.toStdString();
    }
    // The reservation does not count against the limit, the loan does; new lines come first.
    EXPECT_EQ(desk->loanCount(), 1);
    EXPECT_EQ(desk->total(), 1);
    EXPECT_EQ(states(), (QStringList{QStringLiteral("O1:预约"), QStringLiteral("B1:新借")}));
    const TWorkLine& loanLine = desk->lines().last();
    EXPECT_EQ(loanLine.borrowDate, kToday);
    EXPECT_EQ(loanLine.returnDate, kToday.addDays(dueDays(QStringLiteral("学生"))));
    EXPECT_EQ(loanLine.value(QStringLiteral("name")).toString(), QStringLiteral("数据库原理"));

    // At the limit even a reservation is refused.
    clearSaid();
    EXPECT_EQ(scan(QStringLiteral("B2")), TScanResult::Added);
    item(QStringLiteral("O2"), QStringLiteral("又一本"));
    loan(QStringLiteral("O2"), QStringLiteral("R2"), LoanState::Open, kToday, kToday.addDays(9));
    EXPECT_EQ(scan(QStringLiteral("O2")), TScanResult::Refused);
    EXPECT_EQ(lastSaid(), QStringLiteral("借书数量超出2本,不能再借!"));
    // Deleting a new loan frees its place; deleting the reservation changes nothing.
    desk->deleteLine(int(states().indexOf(QStringLiteral("B2:新借"))));
    desk->deleteLine(0);
    EXPECT_EQ(desk->loanCount(), 1);
    EXPECT_EQ(desk->total(), 1);
}

// A question comes back from the scan with what each answer does, and nothing changes until
// the scan is called again with the answer's consent; a copy behind an ISBN is asked about by
// its code, so the picker is not shown twice.
TEST_P(DeskRulesTest, AScanAsksItsQuestionAsADecisionAndGoesOnWhenCalledWithTheAnswer)
{
    loan(QStringLiteral("B2"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-3), QDate(2026, 7, 1));
    loan(QStringLiteral("B1"), QStringLiteral("R2"), LoanState::Returned, kToday.addDays(-30), kToday.addDays(-20));
    ASSERT_TRUE(load(QStringLiteral("R2")));
    int picked = 0;
    desk->pickItem = [&](const QString&) {
        ++picked;
        return QStringLiteral("B2");
    };
    struct Case {
        QString scanned;
        QString code;        // the item asked about
        QString text;
        QString caption;
        bool okCancel;
        unsigned consent;    // what Yes (OK) allows
        QString line;        // what the scan adds with that consent
    };
    const Case cases[] = {
        {QStringLiteral("9787040396638"), QStringLiteral("B2"), QStringLiteral("这本书被借出了,应还日为2026-07-01,是否预约？"),
         QStringLiteral("确认"), false, dcReserve, QStringLiteral("B2:预约")},
        {QStringLiteral("b1"), QStringLiteral("B1"), QStringLiteral("这本书已经借过了,是否再借一次？"), QStringLiteral("提示！"), true,
         dcLendAgain, QStringLiteral("B1:新借")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const QStringList before = states();
        const TScanStep asked = desk->processCode(c.scanned);
        EXPECT_EQ(asked.result, TScanResult::Ignored);   // what No (Cancel) comes to
        EXPECT_EQ(asked.code, c.code);
        EXPECT_EQ(asked.decision.kind, TDecision::Question);
        EXPECT_EQ(asked.decision.text, c.text);
        EXPECT_EQ(asked.decision.caption, c.caption);
        EXPECT_EQ(asked.decision.okCancel, c.okCancel);
        EXPECT_TRUE(asked.decision.defaultYes);
        EXPECT_EQ(asked.decision.onYes, c.consent);
        EXPECT_EQ(asked.decision.onNo, 0u);
        EXPECT_EQ(states(), before);
        // The other consent does not answer this question: it is asked again.
        const TScanStep other = desk->processCode(asked.code, c.consent == dcReserve ? unsigned(dcLendAgain) : unsigned(dcReserve));
        EXPECT_EQ(other.decision.text, c.text);
        EXPECT_EQ(states(), before);
        const TScanStep answered = desk->processCode(asked.code, c.consent);
        EXPECT_EQ(answered.result, TScanResult::Added);
        EXPECT_TRUE(answered.decision.isNone());
        EXPECT_TRUE(states().contains(c.line));
    }
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(desk->total(), 1);   // the loan; the reservation is no loan
}

TEST_P(DeskRulesTest, IsbnOfSeveralCopiesAsksThePicker)
{
    ASSERT_TRUE(load(QStringLiteral("R2")));
    QStringList asked;
    QString answer;
    desk->pickItem = [&](const QString& preset) {
        asked << preset;
        return answer;
    };
    EXPECT_EQ(scan(QStringLiteral("9787040396638")), TScanResult::Ignored);   // closed without a choice
    answer = QStringLiteral("B3");
    EXPECT_EQ(scan(QStringLiteral("9787040396638")), TScanResult::Added);
    // The same copy chosen again through its ISBN is not lent twice in one bill.
    EXPECT_EQ(scan(QStringLiteral("9787040396638")), TScanResult::Ignored);
    EXPECT_EQ(asked, QStringList(3, QStringLiteral("9787040396638")));
    EXPECT_EQ(states(), QStringList{QStringLiteral("B3:新借")});
}

TEST_P(DeskRulesTest, AnIsbnFindsItsCopyHoweverEitherIsWritten)
{
    // Stored as the publisher groups an ISBN-10, scanned as the ISBN-13 of the bar code, typed
    // with other groups: one copy, lent without asking.
    item(QStringLiteral("O5"), QStringLiteral("编译原理"), QStringLiteral("7-111-07484-x"));
    ASSERT_TRUE(load(QStringLiteral("R2")));
    desk->pickItem = [](const QString&) {
        ADD_FAILURE() << "one copy needs no choice";
        return QString();
    };
    for (const char* scanned : {"9787111074847", "978-7-1110-7484-7", "711107484X"}) {
        SCOPED_TRACE(scanned);
        EXPECT_EQ(scan(QString::fromLatin1(scanned)), TScanResult::Added);
        EXPECT_EQ(states(), QStringList{QStringLiteral("O5:新借")});
        desk->deleteLine(0);
    }
}

TEST_P(DeskRulesTest, EveryWrittenFormOfANumberFindsItsCopyInEveryMode)
{
    // One copy stored in each written form in turn is lent, renewed and returned by each typed
    // form of its number; copies of other numbers, on loan to another reader, are never found.
    const TNumberForms& forms = periodical() ? IssnForms() : IsbnForms();
    item(QStringLiteral("N1"), QStringLiteral("编号之书"));
    for (qsizetype i = 0; i < forms.strangers.size(); ++i) {
        const QString code = QStringLiteral("S%1").arg(i);
        item(code, QStringLiteral("别的"), forms.strangers[i]);
        loan(code, QStringLiteral("R2"), LoanState::Open, kToday.addDays(-3), kToday.addDays(20));
    }
    const auto noChoice = [](const QString& preset) {
        ADD_FAILURE() << "several copies for " << preset.toStdString();
        return QString();
    };
    desk->pickItem = noChoice;
    desk->pickOnLoanItem = noChoice;
    QList<std::pair<TDeskMode, QString>> scans{{TDeskMode::Return, QStringLiteral("N1:新还")}};
    if (kind().canRenew)
        scans.prepend({TDeskMode::Renew, QStringLiteral("N1:续借")});
    for (const TWrittenNumber& number : forms.numbers) {
        for (const QString& stored : number.stored) {
            db().exec(QStringLiteral("UPDATE %1 SET BookIsbn = ?, IsOut = NULL WHERE Code = 'N1'").arg(items()), {stored});
            db().exec(QStringLiteral("DELETE FROM %1 WHERE Code = 'N1'").arg(loans()));
            for (const QString& typed : number.typed) {
                SCOPED_TRACE(QStringLiteral("stored \"%1\", typed \"%2\"").arg(stored, typed).toStdString());
                desk->setMode(TDeskMode::Borrow);
                ASSERT_TRUE(load(QStringLiteral("R1")));
                EXPECT_EQ(scan(typed), TScanResult::Added);
                EXPECT_EQ(states(), QStringList{QStringLiteral("N1:新借")});
            }
            loan(QStringLiteral("N1"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-3), kToday.addDays(20));
            for (const auto& [mode, line] : scans) {
                for (const QString& typed : number.typed) {
                    SCOPED_TRACE(QStringLiteral("%1: stored \"%2\", typed \"%3\"").arg(line, stored, typed).toStdString());
                    desk->setMode(mode);
                    clearSaid();
                    EXPECT_EQ(scan(typed), TScanResult::Added) << lastSaid().toStdString();
                    EXPECT_EQ(desk->reader().code, QStringLiteral("R1"));
                    EXPECT_EQ(states(), QStringList{line});
                }
            }
        }
    }
    // A label, hyphen or colon without a number finds no copy, not even those stored without
    // one; nor does another number.
    for (const QString& typed : forms.findNothing) {
        SCOPED_TRACE(typed.toStdString());
        desk->setMode(TDeskMode::Borrow);
        ASSERT_TRUE(load(QStringLiteral("R1")));
        clearSaid();
        EXPECT_EQ(scan(typed), TScanResult::Refused);
        EXPECT_EQ(lastSaid(), QStringLiteral("无此编号图书,请重新输入!"));
        desk->setMode(TDeskMode::Return);
        EXPECT_EQ(scan(typed), TScanResult::RefusedFocus);
        EXPECT_TRUE(desk->lines().isEmpty());
    }
}

TEST_P(DeskRulesTest, ACodeIsLookedUpAsTypedBeforeAnyNumber)
{
    // A copy whose code is written like another copy's ISBN is lent by its code, and the other
    // copy by its number in any other form.
    const QString number = periodical() ? QStringLiteral("ISSN 1000-1001") : QStringLiteral("ISBN 7-302-12345-4");
    const QString code = periodical() ? QStringLiteral("10001001") : QStringLiteral("7302123454");
    item(QStringLiteral("N1"), QStringLiteral("编号之书"), number);
    item(code, QStringLiteral("编码之书"));
    ASSERT_TRUE(load(QStringLiteral("R2")));
    desk->pickItem = [](const QString& preset) {
        ADD_FAILURE() << "several copies for " << preset.toStdString();
        return QString();
    };
    EXPECT_EQ(scan(code), TScanResult::Added);
    EXPECT_EQ(scan(number.toLower()), TScanResult::Added);
    EXPECT_EQ(states(), (QStringList{code + QStringLiteral(":新借"), QStringLiteral("N1:新借")}));
}

TEST_P(DeskRulesTest, ReservationsServeReadersInTheirOrder)
{
    // The queue goes by reservation date, then by record: the earlier reservation was recorded
    // last (entered late at another desk), and of two on one day the first recorded leads.
    loan(QStringLiteral("B1"), QStringLiteral("R2"), LoanState::Reserved, kToday.addDays(-3));
    loan(QStringLiteral("B1"), QStringLiteral("R1"), LoanState::Reserved, kToday.addDays(-5));
    loan(QStringLiteral("B2"), QStringLiteral("R2"), LoanState::Reserved, kToday.addDays(-2));
    loan(QStringLiteral("B2"), QStringLiteral("R1"), LoanState::Reserved, kToday.addDays(-2));
    ASSERT_TRUE(load(QStringLiteral("R1")));
    EXPECT_EQ(scan(QStringLiteral("B2")), TScanResult::Refused);
    EXPECT_EQ(lastSaid(), QStringLiteral("此书已经被他人预约,不能借出!"));
    // The later reader waits ...
    ASSERT_TRUE(load(QStringLiteral("R2")));
    EXPECT_EQ(scan(QStringLiteral("B1")), TScanResult::Refused);
    EXPECT_EQ(lastSaid(), QStringLiteral("此书已经被他人预约,不能借出!"));
    // ... the earlier one collects the book, is asked because he reserved it, and the save
    // fulfils his reservation only.
    ASSERT_TRUE(load(QStringLiteral("R1")));
    clearSaid();
    answers = {true};
    EXPECT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    EXPECT_EQ(said, QStringList{QStringLiteral("这本书已经借过了,是否再借一次？")});
    EXPECT_EQ(decisions.last().caption, QStringLiteral("提示！"));
    ASSERT_TRUE(save());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE Code = 'B1' AND State = '预约'").arg(loans())), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT Rcode FROM %1 WHERE Code = 'B1' AND State = '预约'").arg(loans())).toString(),
              QStringLiteral("R2"));
}

TEST_P(DeskRulesTest, SaveOfABorrowBill)
{
    loan(QStringLiteral("B3"), QStringLiteral("R2"), LoanState::Open, kToday.addDays(-1), kToday.addDays(20));
    db().exec(QStringLiteral("UPDATE Readerinfo SET Times = 4 WHERE Code = 'R1'"));
    ASSERT_TRUE(load(QStringLiteral("R1")));
    answers = {true};
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    ASSERT_EQ(scan(QStringLiteral("B3")), TScanResult::Added);   // reserved
    clearSaid();
    ASSERT_TRUE(save());
    EXPECT_EQ(said, QStringList{QStringLiteral("张三借书成功,本次借出1本！")});
    EXPECT_FALSE(desk->hasUnsavedLines());
    EXPECT_FALSE(desk->reader().loaded);

    auto b = db().exec(QStringLiteral("SELECT IsOut, Borrowman, BorrowDate, Times FROM %1 WHERE Code = 'B1'").arg(items()));
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.value(0).toString(), QStringLiteral("外借"));
    EXPECT_EQ(b.value(1).toString(), QStringLiteral("张三"));
    EXPECT_EQ(TDbConnection::toDate(b.value(2)), kToday);
    EXPECT_EQ(b.value(3).toInt(), 1);
    auto r = db().exec(QStringLiteral("SELECT %1, %2, BorrowDate FROM Readerinfo WHERE Code = 'R1'")
                                .arg(kind().onLoanColumn, kind().visitsColumn));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), 1);
    EXPECT_EQ(r.value(1).toInt(), periodical() ? 1 : 5);   // one visit per bill
    EXPECT_EQ(TDbConnection::toDate(r.value(2)), kToday);
    auto l = db().exec(QStringLiteral("SELECT State, BorrowDate, ReturnDate, Operator FROM %1 WHERE Rcode = 'R1' ORDER BY Code")
                                .arg(loans()));
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(0).toString(), LoanState::Open);
    EXPECT_EQ(TDbConnection::toDate(l.value(2)), kToday.addDays(dueDays(QStringLiteral("学生"))));
    EXPECT_EQ(l.value(3).toString(), QStringLiteral("操作员甲"));
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(0).toString(), LoanState::Reserved);
    EXPECT_TRUE(l.value(2).isNull());
    EXPECT_FALSE(l.next());
    // The reserved copy and its borrower are untouched.
    EXPECT_EQ(one(QStringLiteral("SELECT %1 FROM Readerinfo WHERE Code = 'R2'").arg(kind().onLoanColumn)).toInt(), 1);

    // A bill of loaded loans only still counts a visit.
    ASSERT_TRUE(load(QStringLiteral("R1")));
    clearSaid();
    ASSERT_TRUE(save());
    EXPECT_EQ(lastSaid(), QStringLiteral("张三借书成功,本次借出0本！"));
}

TEST_P(DeskRulesTest, ReturnsChargeFinesFromTheDueDate)
{
    struct Case {
        int daysLate;
        bool finesOn;
        double exceedDay;
        const char* fund;   // book rate 0.10, periodical rate 0.20
        const char* magzFund;
        int overdue;
    };
    const Case cases[] = {
        {0, true, 0, "0", "0", 0},
        {-5, true, 0, "0", "0", 0},
        {3, true, 3, "0.3", "0.6", 1},
        {3, false, 3, "0", "0", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString code = QStringLiteral("F%1").arg(++n);
        const QString rc = QStringLiteral("FR%1").arg(n);
        item(code, QStringLiteral("罚款书"));
        reader(rc, QStringLiteral("读者%1").arg(n), QStringLiteral("教师"));
        loan(code, rc, LoanState::Open, kToday.addDays(-40), kToday.addDays(-c.daysLate));
        session.params.fineEnabled = c.finesOn;
        desk->setMode(TDeskMode::Return);
        // Without a reader: the borrower is loaded from the loan.
        ASSERT_EQ(scan(code), TScanResult::Added) << n;
        EXPECT_EQ(desk->reader().code, rc);
        ASSERT_TRUE(save()) << lastSaid().toStdString();
        auto q = db().exec(QStringLiteral("SELECT State, ReturnDate, ExceedDay, ExceedFund FROM %1 WHERE Code = ?").arg(loans()), {code});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), LoanState::Returned);
        EXPECT_EQ(TDbConnection::toDate(q.value(1)), kToday);
        EXPECT_EQ(q.value(2).toDouble(), c.exceedDay) << n;
        TMoney expected;
        ASSERT_TRUE(TMoney::parse(QString::fromLatin1(periodical() ? c.magzFund : c.fund), &expected));
        EXPECT_EQ(TMoney::fromVariant(q.value(3)), expected) << n;
        auto r = db().exec(QStringLiteral("SELECT %1, %2 FROM Readerinfo WHERE Code = ?").arg(kind().onLoanColumn, kind().overdueColumn), {rc});
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value(0).toInt(), 0);
        EXPECT_EQ(r.value(1).toInt(), c.overdue) << n;
        EXPECT_EQ(one(QStringLiteral("SELECT IsOut FROM %1 WHERE Code = ?").arg(items()), {code}).toString(), QString());
    }
}

TEST_P(DeskRulesTest, ReturnKeepsAWrittenOffCopyAndShowsWaitingReaders)
{
    loan(QStringLiteral("B1"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-10), kToday.addDays(20));
    loan(QStringLiteral("B2"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-10), kToday.addDays(20));
    loan(QStringLiteral("B2"), QStringLiteral("R2"), LoanState::Reserved, kToday.addDays(-2));
    db().exec(QStringLiteral("UPDATE %1 SET IsOut = '报废' WHERE Code = 'B1'").arg(items()));
    desk->setMode(TDeskMode::Return);
    ASSERT_TRUE(load(QStringLiteral("R1")));
    EXPECT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    EXPECT_EQ(activate(int(states().indexOf(QStringLiteral("B2:未还")))), TScanResult::Added);
    EXPECT_EQ(scan(QStringLiteral("B1")), TScanResult::Ignored);   // already returned in this bill
    EXPECT_EQ(desk->total(), 2);
    ASSERT_TRUE(save());
    EXPECT_EQ(lastSaid(), QStringLiteral("张三还书成功,本次还书2本！"));
    EXPECT_EQ(one(QStringLiteral("SELECT IsOut FROM %1 WHERE Code = 'B1'").arg(items())).toString(), QStringLiteral("报废"));
    EXPECT_EQ(desk->lastReturnedCodes().size(), 2);
    EXPECT_TRUE(desk->returnedItemsHaveReservations());
}

TEST_P(DeskRulesTest, RenewalRules)
{
    if (periodical()) {
        // Periodicals are never renewed: the desk stays out of renew mode, and a scan of a
        // periodical the reader has out renews nothing.
        loan(QStringLiteral("B1"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-3), kToday.addDays(4));
        desk->setMode(TDeskMode::Renew);
        EXPECT_NE(desk->mode(), TDeskMode::Renew);
        ASSERT_TRUE(load(QStringLiteral("R1")));
        EXPECT_NE(scan(QStringLiteral("B1")), TScanResult::Added);
        for (const TWorkLine& l : desk->lines())
            EXPECT_NE(l.state, LoanState::Renewed) << l.code.toStdString();
        save();
        auto q = db().exec(QStringLiteral("SELECT RenewDate, ReturnDate, RenewTimes FROM %1 WHERE Code = 'B1' AND State = ?").arg(loans()),
                                {LoanState::Open});
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(0).isNull() || !TDbConnection::toDate(q.value(0)).isValid());
        EXPECT_EQ(TDbConnection::toDate(q.value(1)), kToday.addDays(4));
        EXPECT_EQ(q.value(2).toInt(), 0);
        return;
    }
    item(QStringLiteral("B4"), QStringLiteral("四"));
    item(QStringLiteral("B5"), QStringLiteral("五"));
    loan(QStringLiteral("B1"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-30), kToday);              // due today
    loan(QStringLiteral("B2"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-31), kToday.addDays(-1));  // overdue
    loan(QStringLiteral("B4"), QStringLiteral("R2"), LoanState::Open, kToday.addDays(-5), kToday.addDays(50));   // RenewTime 0
    loan(QStringLiteral("B5"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-5), kToday.addDays(9), 1); // renewed once
    loan(QStringLiteral("B3"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-5), kToday.addDays(9));
    loan(QStringLiteral("B3"), QStringLiteral("R2"), LoanState::Reserved, kToday.addDays(-1));
    desk->setMode(TDeskMode::Renew);

    struct Case {
        QString code;
        TScanResult result;
        QString message;
    };
    const QList<Case> cases{
        {QStringLiteral("B2"), TScanResult::RefusedFocus, QStringLiteral("此书已经超期,不能续借!")},
        {QStringLiteral("B5"), TScanResult::RefusedFocus, QStringLiteral("此书已经续借1次,不能续借了!")},
        {QStringLiteral("B3"), TScanResult::RefusedFocus, QStringLiteral("此书已经被他人预约,不能续借!")},
        {QStringLiteral("B4"), TScanResult::RefusedFocus, QStringLiteral("此读者还未借出此书,请重新输入!")},
        {QStringLiteral("NONE"), TScanResult::RefusedFocus, QStringLiteral("此读者还未借出此书,请重新输入!")},
        {QStringLiteral("B1"), TScanResult::Added, {}},
        {QStringLiteral("B1"), TScanResult::Ignored, {}},
    };
    // Without a reader the first scan loads the borrower.
    EXPECT_EQ(scan(QStringLiteral("B2")), TScanResult::RefusedFocus);
    EXPECT_EQ(desk->reader().code, QStringLiteral("R1"));
    for (const Case& c : cases) {
        clearSaid();
        EXPECT_EQ(scan(c.code), c.result) << c.code.toStdString();
        EXPECT_EQ(lastSaid(), c.message) << c.code.toStdString();
    }
    ASSERT_TRUE(save());
    EXPECT_EQ(lastSaid(), QStringLiteral("张三续借成功,本次续借1本！"));
    auto q = db().exec(QStringLiteral("SELECT RenewDate, ReturnDate, RenewTimes FROM Borrowinfo WHERE Code = 'B1' AND State = '未还'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(TDbConnection::toDate(q.value(0)), kToday);
    EXPECT_EQ(TDbConnection::toDate(q.value(1)), kToday.addDays(30));   // from the business date
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT Times FROM Bookinfo WHERE Code = 'B1'")).toInt(), 1);

    // A teacher's type allows no renewal at all.
    ASSERT_TRUE(load(QStringLiteral("R2")));
    EXPECT_EQ(scan(QStringLiteral("B4")), TScanResult::RefusedFocus);
    EXPECT_EQ(lastSaid(), QStringLiteral("此书已经续借0次,不能续借了!"));
}

TEST_P(DeskRulesTest, ADueDateBeforeTheLoanDateIsRefusedAndNeverSaved)
{
    ASSERT_TRUE(load(QStringLiteral("R1")));
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    const QDate due = kToday.addDays(dueDays(QStringLiteral("学生")));
    ASSERT_EQ(desk->lines()[0].returnDate, due);

    // The calendar's choice, as the double-click on the line brings it.
    struct Case {
        const char* what;
        QDate picked;
        TScanResult result;
        QDate after;
        QString message;
    };
    const Case cases[] = {
        {"three days before the loan", kToday.addDays(-3), TScanResult::Refused, due,
         QStringLiteral("应还日2026-06-12早于借书日期2026-06-15,请重新选择!")},
        {"the day before the loan", kToday.addDays(-1), TScanResult::Refused, due,
         QStringLiteral("应还日2026-06-14早于借书日期2026-06-15,请重新选择!")},
        {"closed without a choice", QDate(), TScanResult::Ignored, due, QString()},
        {"the loan day", kToday, TScanResult::Added, kToday, QString()},
        {"later than the type's days", kToday.addDays(90), TScanResult::Added, kToday.addDays(90), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desk->pickDueDate = [&c](const QDate&) { return c.picked; };
        clearSaid();
        EXPECT_EQ(activate(0), c.result);
        EXPECT_EQ(desk->lines()[0].returnDate, c.after);
        EXPECT_EQ(said, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    EXPECT_FALSE(desk->setDueDate(0, kToday.addDays(-1)));
    EXPECT_EQ(desk->lines()[0].returnDate, kToday.addDays(90));
    EXPECT_TRUE(desk->setDueDate(0, kToday.addDays(5)));
    EXPECT_EQ(desk->lines()[0].returnDate, kToday.addDays(5));

    // A due date before the loan that reaches the save some other way (a type whose loan days
    // are negative, from an old database) is refused there, and nothing is written.
    desk->clear();
    readerType(QStringLiteral("旧类"), 5, -3, 0, false);
    reader(QStringLiteral("R3"), QStringLiteral("王五"), QStringLiteral("旧类"));
    ASSERT_TRUE(load(QStringLiteral("R3")));
    ASSERT_EQ(scan(QStringLiteral("B2")), TScanResult::Added);
    ASSERT_EQ(desk->lines()[0].returnDate, kToday.addDays(-3));
    clearSaid();
    EXPECT_FALSE(save());
    EXPECT_EQ(said, QStringList{kind().word + QStringLiteral("B2的应还日早于借书日期,存盘失败！")});
    EXPECT_EQ(states(), QStringList{QStringLiteral("B2:新借")});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(loans())), 0);
    EXPECT_TRUE(one(QStringLiteral("SELECT IsOut FROM %1 WHERE Code = 'B2'").arg(items())).toString().isEmpty());
}

TEST_P(DeskRulesTest, AFailedSaveWritesNothingAndKeepsTheList)
{
    loan(QStringLiteral("B2"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-3), kToday.addDays(20));
    ASSERT_TRUE(load(QStringLiteral("R1")));
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    const QStringList before = states();

    // Another workstation writes the copy off between scan and save.
    auto other = m_db->openAnother();
    other->exec(QStringLiteral("UPDATE %1 SET IsOut = '报废' WHERE Code = 'B1'").arg(items()));
    clearSaid();
    EXPECT_FALSE(save());
    EXPECT_EQ(said, QStringList{kind().word + QStringLiteral("B1已不在馆,存盘失败！")});
    EXPECT_EQ(states(), before);
    EXPECT_EQ(desk->total(), 1);

    // An engine error in the middle (an operator name too long for its column) rolls back the
    // item and reader updates made before it.
    other->exec(QStringLiteral("UPDATE %1 SET IsOut = NULL WHERE Code = 'B1'").arg(items()));
    session.operatorName = QString(25, u'长');
    clearSaid();
    EXPECT_FALSE(save());
    EXPECT_EQ(said, QStringList{QStringLiteral("存盘失败！")});
    EXPECT_EQ(states(), before);
    EXPECT_TRUE(one(QStringLiteral("SELECT IsOut FROM %1 WHERE Code = 'B1'").arg(items())).toString().isEmpty());
    EXPECT_EQ(one(QStringLiteral("SELECT %1 FROM Readerinfo WHERE Code = 'R1'").arg(kind().onLoanColumn)).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(loans())), 1);
}

TEST_P(DeskRulesTest, TwoWorkstationsLendingOneCopy)
{
    // Both desks scan the copy for different readers, then both save.
    auto other = m_db->openAnother();
    TDeskRules second(*other, kind(), session);
    ASSERT_TRUE(load(QStringLiteral("R1")));
    ASSERT_TRUE(load(QStringLiteral("R2"), &second));
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    ASSERT_EQ(scan(QStringLiteral("B1"), &second), TScanResult::Added);

    bool ok1 = false, ok2 = false;
    {
        // A third desk on its own connection in its own thread scans the copy too; then both
        // save at the same moment.
        const TDbParams params = m_db->params();
        std::latch scanned(2);
        std::thread t([&] {
            TDbConnection own;
            bool ready = own.open(params);
            TDeskRules third(own, kind(), session);
            ready = ready && third.loadReader(QStringLiteral("R2")) &&
                    third.processCode(QStringLiteral("B1")).result == TScanResult::Added;
            scanned.arrive_and_wait();
            if (ready)
                ok2 = third.save().done;
        });
        scanned.arrive_and_wait();
        ok1 = save();
        t.join();
    }
    EXPECT_NE(ok1, ok2);
    const bool ok3 = save(&second);   // the desk that scanned first but saves last
    EXPECT_FALSE(ok3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE Code = 'B1' AND State = '未还'").arg(loans())), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT sum(%1) FROM Readerinfo").arg(kind().onLoanColumn)), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT Times FROM %1 WHERE Code = 'B1'").arg(items())).toInt(), 1);
}

TEST_P(DeskRulesTest, TwoWorkstationsLendingToAReaderOneItemUnderTheLimit)
{
    // The student may have two items and has one; each desk scans another item for him while
    // the other one's bill is not saved yet, so both scans pass.
    loan(QStringLiteral("B1"), QStringLiteral("R1"), LoanState::Open, kToday.addDays(-3), kToday.addDays(20));
    auto other = m_db->openAnother();
    TDeskRules second(*other, kind(), session);
    ASSERT_TRUE(load(QStringLiteral("R1")));
    ASSERT_TRUE(load(QStringLiteral("R1"), &second));
    ASSERT_EQ(scan(QStringLiteral("B2")), TScanResult::Added);
    ASSERT_EQ(scan(QStringLiteral("B3"), &second), TScanResult::Added);

    clearSaid();
    EXPECT_TRUE(save());
    EXPECT_FALSE(save(&second));
    EXPECT_EQ(said, (QStringList{QStringLiteral("张三借书成功,本次借出1本！"), QStringLiteral("借书数量超出2本,存盘失败！")}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE Rcode = 'R1' AND State = '未还'").arg(loans())), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE Code = 'B3'").arg(loans())), 0);
    EXPECT_TRUE(one(QStringLiteral("SELECT IsOut FROM %1 WHERE Code = 'B3'").arg(items())).toString().isEmpty());
    EXPECT_EQ(one(QStringLiteral("SELECT %1 FROM Readerinfo WHERE Code = 'R1'").arg(kind().onLoanColumn)).toInt(), 2);
    EXPECT_EQ(second.lines().size(), 2);   // the refused bill stays for the operator
}

ZERDO_INSTANTIATE_DESKS(DeskRulesTest);

// A desk serves reader after reader with the same statements: after the first bill nothing is
// prepared again (on PostgreSQL each statement is then one round trip).
TEST_P(DeskRulesTest, TheSecondBillPreparesNoStatement)
{
    auto lend = [&](const QString& reader, const QString& code) {
        desk->setMode(TDeskMode::Borrow);
        ASSERT_TRUE(load(reader));
        scan(code);
        ASSERT_EQ(desk->lines().size(), 1);
        ASSERT_TRUE(save());
    };
    lend(QStringLiteral("R1"), QStringLiteral("B1"));
    const int prepared = db().preparedCount();
    lend(QStringLiteral("R2"), QStringLiteral("B2"));
    EXPECT_EQ(db().preparedCount(), prepared);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE State = ?").arg(kind().loanTable), {LoanState::Open}), 2);
}
