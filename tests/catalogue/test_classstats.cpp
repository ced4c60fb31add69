// The counts by class: holdings by state and level, loans of a period by level; what is
// counted nowhere (unknown classes, reservations) and what is listed with nothing.

#include "ClassStatsFixture.h"
#include "TestDb.h"
#include "uClassStats.h"
#include "uClassTable.h"
#include "uItemKind.h"

#include <gtest/gtest.h>

namespace {

// Turns the UTF-8 literals of a case into a QStringList, so the expected rows compare directly
// with what rows() returns.
QStringList strings(const std::vector<const char*>& texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

class ClassStatsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skipped this engine or failed to open it, nothing is filled and
        // each test then sees no library.
        if (IsSkipped() || HasFatalFailure())
            return;
        FillClassStatsLibrary(db());
    }
    // "Sortcode qty..." per row, amounts with two decimals.
    QStringList rows(const TClassStatement& s, int counts)
    {
        QStringList out;
        // Column 0 is the sort code and column 1 is skipped; the counts start at column 2.
        auto q = db().exec(s.sql, s.values);
        while (q.next()) {
            QString row = q.value(0).toString();
            for (int c = 2; c < 2 + counts; ++c) {
                const QVariant v = q.value(c);
                // A value equal to its integer part prints as that integer, so 5.0 gives "5". Any
                // other value prints with two decimals, so 60.5 gives "60.50". A NULL sum reads as
                // 0 and prints "0".
                row += u' ' + (v.toDouble() == double(v.toLongLong()) ? QString::number(v.toLongLong())
                                                                        : QString::number(v.toDouble(), 'f', 2));
            }
            out << row;
        }
        return out;
    }
    // Looks up the class key of a sort code; an unknown code yields an empty string.
    QString key(const char* sortCode) { return TClassStats::ClassKey(db(), QString::fromLatin1(sortCode)); }
};

TEST_P(ClassStatsTest, ClassKeyOfANumberTheSmallestKeyOfItAndEmptyForNone)
{
    // Only the key is compared. "A1" must give the smaller of its keys, and lowercase "a11" must
    // find A11.
    EXPECT_EQ(key("A1"), QStringLiteral("00010001"));
    EXPECT_EQ(key("a11"), QStringLiteral("000100010001"));
    EXPECT_EQ(key("QQ"), QString());
}

TEST_P(ClassStatsTest, HoldingsCountEachStateAtEachLevel)
{
    struct Case {
        const char* what;
        const TItemKind* kind;
        const char* sortCode;   // null: the top level
        const char* state;
        std::vector<const char*> expected;
    };
    const TItemKind* book = &TItemKind::Book();
    const TItemKind* magz = &TItemKind::Magazine();
    // Each row reads "code count amount". A state text that names no state ("别的") counts
    // everything, like the empty text. A class without children lists no rows at all.
    const Case cases[] = {
        {"top, all", book, nullptr, "", {"A 3 60.50", "B 1 5", "C 0 0"}},
        {"top, typed state counts all", book, nullptr, "别的", {"A 3 60.50", "B 1 5", "C 0 0"}},
        {"on the shelf: null and empty", book, nullptr, "在馆", {"A 1 10", "B 1 5", "C 0 0"}},
        {"lent", book, nullptr, "外借", {"A 1 20", "B 0 0", "C 0 0"}},
        {"written off", book, nullptr, "报废", {"A 1 30.50", "B 0 0", "C 0 0"}},
        {"children of A: A11's copy in A1", book, "A", "", {"A1 2 30", "A2 1 30.50"}},
        {"children of A, on the shelf", book, "A", "在馆", {"A1 1 10", "A2 0 0"}},
        {"a class without children", book, "A11", "", {}},
        {"periodicals", magz, nullptr, "", {"A 1 2", "B 1 8", "C 0 0"}},
        {"periodicals lent below A", magz, "A", "外借", {"A1 0 0", "A2 1 2"}},
    };
    for (const Case& c : cases) {
        // A null sort code stands for the top level, whose parent is the table's root key.
        const QString parent = c.sortCode ? key(c.sortCode) : TClassTable::RootKey;
        const auto s = TClassStats::Holdings(db().dialect(), *c.kind, parent, HoldingStateOfText(QString::fromUtf8(c.state)));
        // Counts the quantity and the amount columns, and labels a failing case with its
        // description.
        EXPECT_EQ(rows(s, 2), strings(c.expected)) << c.what;
    }
}

TEST_P(ClassStatsTest, AClassNumberNotInTheTableListsNothing)
{
    // An unknown class gives an empty parent key, and both statistics must then return no rows
    // rather than a zero row per class.
    EXPECT_TRUE(rows(TClassStats::Holdings(db().dialect(), TItemKind::Book(), key("QQ"), THoldingState::Any), 2).isEmpty());
    EXPECT_TRUE(rows(TClassStats::Borrowing(db().dialect(), TItemKind::Book(), key("QQ"), QDate(2026, 1, 1),
                                            QDate(2026, 12, 31)), 3).isEmpty());
}

TEST_P(ClassStatsTest, LoansOfAPeriodCountOnceWithoutReservationsAndUnknownClasses)
{
    struct Case {
        const char* what;
        const TItemKind* kind;
        const char* sortCode;
        QDate from, to;
        std::vector<const char*> expected;   // Sortcode lent returned out
    };
    const TItemKind* book = &TItemKind::Book();
    // Each row reads "code lent returned out". A period with no loans, and one whose start lies
    // after its end, still list every child with zeros. Under C only its child A1 appears, with
    // zeros, because that number's loans go to A's A1.
    const Case cases[] = {
        {"the month", book, nullptr, QDate(2026, 6, 1), QDate(2026, 6, 15), {"A 3 1 2", "B 0 0 0", "C 0 0 0"}},
        {"the year", book, nullptr, QDate(2026, 1, 1), QDate(2026, 6, 15), {"A 3 1 2", "B 1 1 0", "C 0 0 0"}},
        {"both ends count", book, nullptr, QDate(2026, 6, 2), QDate(2026, 6, 2), {"A 1 1 0", "B 0 0 0", "C 0 0 0"}},
        {"an empty period", book, nullptr, QDate(2025, 1, 1), QDate(2025, 12, 31), {"A 0 0 0", "B 0 0 0", "C 0 0 0"}},
        {"from after to", book, nullptr, QDate(2026, 6, 15), QDate(2026, 6, 1), {"A 0 0 0", "B 0 0 0", "C 0 0 0"}},
        {"a child level", book, "A", QDate(2026, 6, 1), QDate(2026, 6, 15), {"A1 3 1 2", "A2 0 0 0"}},
        {"the number twice: its loans under A only", book, "C", QDate(2026, 1, 1), QDate(2026, 12, 31), {"A1 0 0 0"}},
        {"periodicals", &TItemKind::Magazine(), nullptr, QDate(2026, 6, 1), QDate(2026, 6, 15),
         {"A 0 0 0", "B 1 0 1", "C 0 0 0"}},
    };
    for (const Case& c : cases) {
        const QString parent = c.sortCode ? key(c.sortCode) : TClassTable::RootKey;
        // Three counts follow the sort code here, compared row by row in the statement's order.
        EXPECT_EQ(rows(TClassStats::Borrowing(db().dialect(), *c.kind, parent, c.from, c.to), 3), strings(c.expected)) << c.what;
    }
}

TEST(ClassStatsCaption, NamesThePeriod)
{
    // The caption prints both dates as yyyy-MM-dd between fixed Chinese labels.
    EXPECT_EQ(TClassStats::PeriodCaption(QDate(2026, 6, 1), QDate(2026, 6, 15)), QStringLiteral("借书日期: 从2026-06-01 到 2026-06-15"));
}

} // namespace

// Instantiates the parameterized suite with the parameters the macro ZERDO_INSTANTIATE_ENGINES
// supplies.
ZERDO_INSTANTIATE_ENGINES(ClassStatsTest);
