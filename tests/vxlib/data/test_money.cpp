/*
 * Checks that TMoney keeps amounts as whole ten-thousandths: text either parses exactly or fails,
 * prints rounded, and database values convert and sum exactly.
 */
#include "uMoney.h"

#include <gtest/gtest.h>

TEST(Money, ParsesAndPrintsExactly)
{
    struct Case {
        const char* text;
        bool ok;
        std::int64_t units;
        const char* two;
    };
    // 12.5 gives 125000; a fifth decimal or an exponent fails; printing to two places rounds
    // halves away from zero.
    const Case cases[] = {
        {"0", true, 0, "0.00"},           {"12.5", true, 125000, "12.50"},  {"-3.1234", true, -31234, "-3.12"},
        {"0.005", true, 50, "0.01"},      {"-0.005", true, -50, "-0.01"},   {".25", true, 2500, "0.25"},
        {"1.23456", false, 0, ""},        {"abc", false, 0, ""},            {"", false, 0, ""},
        {"1e3", false, 0, ""},
    };
    for (const Case& c : cases) {
        TMoney m;
        EXPECT_EQ(TMoney::parse(QString::fromLatin1(c.text), &m), c.ok) << c.text;
        // A failed parse leaves no value to check.
        if (!c.ok)
            continue;
        EXPECT_EQ(m.units(), c.units) << c.text;
        EXPECT_EQ(m.toString(2), QString::fromLatin1(c.two)) << c.text;
    }
}

TEST(Money, ReadsDatabaseValuesAndSumsExactly)
{
    EXPECT_EQ(TMoney::fromVariant(QVariant(0.1)).units(), 1000);
    EXPECT_EQ(TMoney::fromVariant(QVariant(QStringLiteral("0.3000"))).units(), 3000);
    EXPECT_EQ(TMoney::fromVariant(QVariant(7)).units(), 70000);
    EXPECT_TRUE(TMoney::fromVariant(QVariant()).isZero());
    TMoney sum;
    // Each 0.1 becomes 1000 units, so ten of them sum to exactly 10000.
    for (int i = 0; i < 10; ++i)
        sum += TMoney::fromVariant(QVariant(0.1));
    EXPECT_EQ(sum, TMoney::fromUnits(10000));
    // 1500 times 7 is 10500 units, printed as 1.0500.
    EXPECT_EQ((TMoney::fromUnits(1500) * 7).toString(4), QStringLiteral("1.0500"));
}
