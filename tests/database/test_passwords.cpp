// Operator passwords: stored as salted hashes of the trimmed, case-folded text.

#include "QtPrinters.h"
#include "uPasswords.h"

#include <gtest/gtest.h>

namespace {
// Each test hashes at the minimal cost so its many hashes stay quick. TearDown sets the
// interactive cost back, because SetPasswordCost's setting outlives the fixture; the next test
// then starts from the interactive cost.
class Passwords : public ::testing::Test {
protected:
    void SetUp() override { SetPasswordCost(TPasswordCost::Minimal); }
    void TearDown() override { SetPasswordCost(TPasswordCost::Interactive); }
};
} // namespace

TEST_F(Passwords, HashesAreSaltedAndNeverHoldTheText)
{
    const QString a = HashPassword(QStringLiteral("Secret7"));
    const QString b = HashPassword(QStringLiteral("Secret7"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("$argon2id$"))) << a.toStdString();
    // The same text hashed twice gives two different strings, as a fresh salt per hash does. The
    // loop below still shows that each one verifies against the text.
    EXPECT_NE(a, b);
    for (const QString& h : {a, b}) {
        // The check ignores case because the text is case-folded before hashing, so neither the
        // typed spelling nor its folded form may appear inside a hash.
        EXPECT_FALSE(h.contains(QStringLiteral("Secret7"), Qt::CaseInsensitive));
        EXPECT_TRUE(PasswordMatches(QStringLiteral("Secret7"), h));
    }
}

TEST_F(Passwords, BlankTextMeansNoPassword)
{
    // Null, empty and all-blank texts all trim to nothing, so HashPassword returns an empty string
    // for them instead of a hash.
    for (const QString& blank : {QString(), QStringLiteral(""), QStringLiteral("   "), QStringLiteral("\t ")})
        EXPECT_EQ(HashPassword(blank), QString()) << blank.toStdString();
}

TEST_F(Passwords, MatchingIgnoresCaseAndSurroundingBlanks)
{
    const QString stored = HashPassword(QStringLiteral("  Lib2024馆 "));
    struct Case {
        const char* typed;
        bool ok;
    };
    // Only case and blanks at the ends are ignored. A missing, extra or inner character fails, and
    // the quoted SQL-like text is just another wrong password.
    const Case cases[] = {
        {"Lib2024馆", true},      {"LIB2024馆", true},   {"lib2024馆", true}, {"  lib2024馆  ", true},
        {"Lib2024", false},       {"Lib 2024馆", false}, {"", false},         {"   ", false},
        {"x' or ''='", false},    {"Lib2024馆x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasswordMatches(QString::fromUtf8(c.typed), stored), c.ok) << c.typed;
}

TEST_F(Passwords, AnAccountWithoutPasswordOpensOnlyWithABlankText)
{
    // A stored value that is null, empty or blank means no password. Any text that trims to
    // nothing opens it, and any other text is refused.
    for (const QString& stored : {QString(), QStringLiteral(""), QStringLiteral("  ")}) {
        EXPECT_TRUE(PasswordMatches(QString(), stored));
        EXPECT_TRUE(PasswordMatches(QStringLiteral("   "), stored));
        EXPECT_FALSE(PasswordMatches(QStringLiteral("a"), stored));
        EXPECT_FALSE(PasswordMatches(QStringLiteral("x' or ''='"), stored));
    }
}

TEST_F(Passwords, AStoredValueThatIsNoHashOpensNothing)
{
    // A password left in clear by some old writer is not accepted, not even when typed as stored.
    for (const QString& stored : {QStringLiteral("secret"), QStringLiteral("$argon2id$broken"),
                                  QString(300, u'x')})
        EXPECT_FALSE(PasswordMatches(stored, stored)) << stored.toStdString();
}

TEST_F(Passwords, InteractiveCostHashesVerifyToo)
{
    // The slower interactive cost still yields hashes that verify and reject. TearDown sets this
    // cost anyway, so leaving it here changes nothing for later tests.
    SetPasswordCost(TPasswordCost::Interactive);
    const QString stored = HashPassword(QStringLiteral("Desk1"));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("DESK1"), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("Desk2"), stored));
}
