// Report expressions and their functions: each case is an expression and what it prints, or
// an error result.

#include "uReportExpr.h"

#include <gtest/gtest.h>

namespace {
// Test context: a field is found without regard to case, and only when no dataset is named or the
// name is Book. Price is 12.5, Name is 红楼梦 and Qty comes from qty; any other field is not found.
struct TFields : TRptContext {
    bool FieldValue(const QString& dataSet, const QString& field, QVariant* value) const override
    {
        if (!dataSet.isEmpty() && dataSet.compare(QLatin1String("Book"), Qt::CaseInsensitive) != 0)
            return false;
        if (field.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0) {
            *value = 12.5;
            return true;
        }
        if (field.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
            *value = QStringLiteral("红楼梦");
            return true;
        }
        if (field.compare(QLatin1String("Qty"), Qt::CaseInsensitive) == 0) {
            *value = qty;
            return true;
        }
        return false;
    }
    // The aggregate test changes this to feed a different Qty to each update.
    int qty = 3;
};

struct TCase {
    const char* expr;
    const char* printed;    // nullptr: an error result
};

// Each row is an expression and its expected printed text. Traced examples: 'It''s' doubles a
// quote to include it; 7 / 2 gives 3.5, so / is not integer division; '第 ' + 3 + ' 页' turns the
// number into text; Other.Name is an error because the context knows only Book; the OR case prints
// True although 1 / 0 alone is an error; and 9223372036854775807 + 1 gives a floating result
// instead of wrapping.
const TCase cases[] = {
    // the language
    {"'It''s'", "It's"},
    {"1 + 2 * 3", "7"},
    {"(1 + 2) * 3", "9"},
    {"7 / 2", "3.5"},
    {"'第 ' + 3 + ' 页'", "第 3 页"},
    {"Price * 2", "25"},
    {"Book.Name + '!'", "红楼梦!"},
    {"Other.Name", nullptr},
    {"IF(Qty > 2, 'many', 'few')", "many"},
    {"IF(Qty > 2 AND NOT (Qty = 3), 'a', 'b')", "b"},
    {"Qty >= 3 OR 1 / 0 = 1", "True"},
    {"'a' < 'b'", "True"},
    {"1 / 0", nullptr},
    {"'a' * 2", nullptr},
    {"9223372036854775807 + 1", "9.22337203685478e+18"},
    {"nosuch(1)", nullptr},
    {"1 +", nullptr},
    // amounts
    {"RMBDX(123.45)", " 仟 佰 拾 万￥仟壹佰贰拾叁元肆角伍分"},
    {"RMBDX(0.05)", " 仟 佰 拾 万 仟 佰 拾 元￥角伍分"},
    {"RMBDX(9876.54)", " 仟 佰 拾￥万玖仟捌佰柒拾陆元伍角肆分"},
    {"RMBDX(100)", " 仟 佰 拾 万￥仟壹佰零拾零元零角零分"},
    {"RMBDX(0)", ""},
    // amounts whose binary value lies just under a whole fen: rounded, never cut
    {"RMBDX(19.99)", " 仟 佰 拾 万 仟￥佰壹拾玖元玖角玖分"},
    {"RMBDX(0.29)", " 仟 佰 拾 万 仟 佰 拾￥元贰角玖分"},
    {"RMBDX(1.15)", " 仟 佰 拾 万 仟 佰￥拾壹元壹角伍分"},
    {"RMBDX(4.35)", " 仟 佰 拾 万 仟 佰￥拾肆元叁角伍分"},
    {"RMBDX(12345678.91)", "￥壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角壹分"},
    {"RMBDX(123456789.12)", ""},
    {"RMBDX(-1)", nullptr},
    {"RMBDX('1')", nullptr},
    {"RMB(1234.5)", "￥1,234.50"},
    {"RMB(-3)", "￥-3.00"},
    {"RMB('x')", nullptr},
    // dates and times
    {"LongDate('2004-01-31')", "2004年01月31日"},
    {"LongDate('nonsense')", "    年  月  日"},
    {"LongDate1('2004-1-5')", "2004-01-05"},
    {"LongDate1('x')", "          "},
    {"DATEDIFF('2004-01-01', '2004-03-01')", "60"},
    {"FORMATDATETIME('2004-02-03 04:05:06', 'yyyy\"/\"mm\"/\"dd hh:nn:ss')", "2004/02/03 04:05:06"},
    {"CALCDATE('2004-01-31', 0, 1, 0)", "2004-03-02"},
    {"CALCDATE('2004-01-31', 1, 0, 0)", "2004-02-01"},
    {"CALCDATE('2004-03-15', 0, -3, 1)", "2004-12-15"},
    {"CALCDATE('2079-06-06', 1, 0, 0)", "2079-06-07"},
    {"CALCDATE('2100-02-28', 1, 0, 0)", "2100-03-01"},
    {"CALCDATE('1900-02-28', 1, 0, 0)", "1900-03-01"},
    {"CALCDATE('2004-13-01', 0, 0, 0)", nullptr},
    {"CALCDATE('2004-01-01', 1.5, 0, 0)", nullptr},
    {"CALCTIME('10:59:30', 0, 0, 30)", "11:00:00"},
    {"CALCTIME('00:00:10', 0, 0, -20)", "23:59:50"},
    {"CALCTIME('23:30:00', 1, 0, 0)", "00:30:00"},
    {"EXTRACTDAY('2004-02-29')", "29"},
    {"EXTRACTMONTH('2004-02-29')", "2"},
    {"EXTRACTYEAR('2004-02-29')", "2004"},
    {"EXTRACTDAY('2004-02-30')", nullptr},
    {"DAYOFWEEK('2004-02-29')", "1"},
    {"DAYOFWEEK('2004-03-06')", "7"},
    {"DAYSTRING(1)", "星期日"},
    {"DAYSTRING(8)", nullptr},
    {"MONTHSTRING(3)", "三月"},
    {"MONTHSTRING(13)", nullptr},
    // texts
    {"TRIM('  a b  ')", "a b"},
    {"STRLEN('ab')", "2"},
    {"STRLEN('图书a')", "5"},
    {"STRETCHSTR('AB', 2)", "A  B"},
    {"STRETCHSTR('图书', 1)", "图 书"},
    {"CHR(65)", "A"},
    {"CHR(200)", nullptr},
    {"ABS(-3)", "3"},
    {"ABS(-2.5)", "2.5"},
    {"PADLEFT('ab', 4)", "  ab"},
    {"PADLEFT('abcdef', 4)", "abcdef"},
    {"PADLEFT(12, 4)", "  12"},
    {"PADLEFT('图', 4)", "  图"},
    {"PADRIGHT('ab', 4) + '|'", "ab  |"},
    {"PADLEFTZERO('7', 3)", "007"},
    {"PADLEFTZERO(7, 3)", "007"},
    {"PADLEFTZERO(7.5, 3)", nullptr},
    {"INSERTSTR('共%s册', '12')", "共12册"},
    {"INSERTSTR('%s%s', 'x')", nullptr},
    {"STRTOINT(' 42')", "42"},
    {"STRTOINT('x')", nullptr},
    {"STRTONUM('')", "0"},
    {"STRTONUM('2.5')", "2.5"},
    {"CURRENCY", "￥"},
    {"ROUND(126.12, 1)", "126.1"},
    {"ROUND(126.12, -1)", "130"},
    {"ROUND(2.5, 0)", "2"},
    {"ROUND(3.5, 0)", "4"},
    {"ROUND(126, 1)", nullptr},
    {"TRIM(1)", nullptr},
    // page functions
    {"PAGENUM", "1"},
    {"'第 '+PAGENUM+' 页'+IF(SPANPAGENUM>1,' (续页)',' ')", "第 1 页 "},
    {"PAGENUM(1)", nullptr},
    {"PAGECOUNT", "1"},
    {"SPANPAGECOUNT", "1"},
};
} // namespace

// A case with nullptr passes only when the result kind is Error; otherwise the printed text must
// match, and the failure message notes when an error produced it.
TEST(ReportExpr, PrintsEachCase)
{
    TFields ctx;
    for (const TCase& c : cases) {
        const TRptValue v = EvaluateReportExpr(QString::fromUtf8(c.expr), ctx);
        if (!c.printed)
            EXPECT_EQ(v.kind, TRptValue::Error) << c.expr << " gave " << v.toText().toStdString();
        else
            EXPECT_EQ(v.toText(), QString::fromUtf8(c.printed)) << c.expr << (v.kind == TRptValue::Error ? " (error)" : "");
    }
}

TEST(ReportExpr, PageFunctionsFollowSpansAndMaster)
{
    struct TPageCase {
        int page, spanCount, currentSpan, pageInSpan, pageCount;
        bool master;
        int pageNum, pageCountShown, spanPageNum;
    };
    // With no spans or master, the page and count pass straight through, and a count of 0 is shown
    // as 1. With a master, the page is (page - 1) div (spanCount + 1) + 1 and the count is
    // pageCount / (spanCount + 1); for example 6, 2 gives 5 div 3 + 1 = 2 and 9 / 3 = 3. In every
    // row SPANPAGENUM is currentSpan + 1.
    const TPageCase pages[] = {
        {5, 0, 0, 0, 9, false, 5, 9, 1},
        {5, 1, 1, 3, 10, false, 3, 5, 2},    // spans without a master: the page within the span
        {5, 1, 0, 0, 10, true, 3, 5, 1},     // a master and spans: (5 - 1) div 2 + 1
        {6, 2, 2, 0, 9, true, 2, 3, 3},
        {1, 0, 0, 0, 0, false, 1, 1, 1},
    };
    for (const auto& c : pages) {
        TFields ctx;
        ctx.page = c.page;
        ctx.spanCount = c.spanCount;
        ctx.currentSpan = c.currentSpan;
        ctx.pageInSpan = c.pageInSpan;
        ctx.pageCount = c.pageCount;
        ctx.hasMaster = c.master;
        EXPECT_EQ(EvaluateReportExpr(QStringLiteral("PAGENUM"), ctx).i, c.pageNum) << c.page;
        EXPECT_EQ(EvaluateReportExpr(QStringLiteral("PAGECOUNT"), ctx).i, c.pageCountShown) << c.page;
        EXPECT_EQ(EvaluateReportExpr(QStringLiteral("SPANPAGENUM"), ctx).i, c.spanPageNum) << c.page;
    }
}

TEST(ReportExpr, AggregatesRunOverTheMasterAndRestartWhenReset)
{
    TFields ctx;
    TRptExpr sum, avg, count, max;
    ASSERT_TRUE(sum.Parse(QStringLiteral("'共 ' + SUM(Qty) + ' 册'")));
    ASSERT_TRUE(avg.Parse(QStringLiteral("AVERAGE(Qty)")));
    // Either spelling of COUNT may be the one the parser accepts.
    ASSERT_TRUE(count.Parse(QStringLiteral("COUNT")) || count.Parse(QStringLiteral("COUNT()")));
    ASSERT_TRUE(max.Parse(QStringLiteral("MAX(Price * Qty)")));
    // Three updates with Qty 1, 2 and 6 give SUM 9, AVERAGE 3 and MAX 12.5 * 6 = 75.
    for (int q : {1, 2, 6}) {
        ctx.qty = q;
        for (TRptExpr* e : {&sum, &avg, &count, &max})
            e->UpdateAggregates(ctx);
    }
    EXPECT_EQ(sum.Evaluate(ctx).toText(), QStringLiteral("共 9 册"));
    EXPECT_EQ(avg.Evaluate(ctx).toText(), QStringLiteral("3"));
    EXPECT_EQ(max.Evaluate(ctx).toText(), QStringLiteral("75"));
    // The reset clears only the sum, and the text around SUM still prints, with 0.
    sum.ResetAggregates();
    EXPECT_EQ(sum.Evaluate(ctx).toText(), QStringLiteral("共 0 册"));
}

TEST(ReportExpr, PageCountIsFoundWhereverItIsParsed)
{
    // UsesPageCount is true only where PAGECOUNT itself appears, in any letter case and even
    // inside IF; PAGENUM and SPANPAGECOUNT do not count.
    const std::pair<const char*, bool> cases[] = {
        {"'第 '+PAGENUM+' 页'", false},
        {"SPANPAGECOUNT", false},
        {"'共 '+pagecount+' 页'", true},
        {"IF(PAGENUM = PAGECOUNT, '完', '')", true},
    };
    for (const auto& [text, uses] : cases) {
        TRptExpr e;
        ASSERT_TRUE(e.Parse(QString::fromUtf8(text))) << text;
        EXPECT_EQ(e.UsesPageCount(), uses) << text;
    }
}

TEST(ReportExpr, FunctionsAreRegisteredOnceWithTheirVendorAndArguments)
{
    const auto& all = ReportFunctions();
    // 31 functions, all registered under the vendor QryRpt.
    EXPECT_EQ(all.size(), 31);
    for (const auto& f : all)
        EXPECT_EQ(f.vendor, QStringLiteral("QryRpt")) << f.name.toStdString();
    const TRptFunctionInfo* calc = FindReportFunction(QStringLiteral("calcdate"));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->arguments, QStringLiteral("1SNNN"));
    EXPECT_EQ(calc->description, QStringLiteral("CALCDATE( DT, D, M, Y )|日期<DT>加上< D >日,< M >月,< Y >年"));
    // Registering TRIM again under another vendor changes nothing: the count stays 31 and the
    // first registration is the one found.
    RegisterReportFunction([](const QList<TRptValue>&, const TRptContext&) { return TRptValue::integer(0); },
                           QStringLiteral("TRIM"), QStringLiteral("other"), QStringLiteral("x"), QStringLiteral("7S"));
    EXPECT_EQ(ReportFunctions().size(), 31);
    EXPECT_EQ(FindReportFunction(QStringLiteral("TRIM"))->vendor, QStringLiteral("QryRpt"));
}

TEST(ReportExpr, DeepNestingIsRefusedNotCrashed)
{
    TFields ctx;
    // 100000 opening brackets, minus signs or NOTs each give the nesting error result instead of
    // running out of stack, while 50 nested brackets still evaluate.
    for (const QString& deep : {QString(100000, QLatin1Char('(')) + QLatin1Char('1'), QString(100000, QLatin1Char('-')) + QLatin1Char('1'),
                                QStringLiteral("NOT ").repeated(100000) + QStringLiteral("TRUE")}) {
        const TRptValue v = EvaluateReportExpr(deep, ctx);
        EXPECT_EQ(v.kind, TRptValue::Error);
        EXPECT_EQ(v.s, QStringLiteral("表达式嵌套太深"));
    }
    EXPECT_EQ(EvaluateReportExpr(QString(50, QLatin1Char('(')) + QLatin1Char('1') + QString(50, QLatin1Char(')')), ctx).toText(),
              QStringLiteral("1"));
    // A flat chain of 100000 additions is refused as too long, but 999 additions, 1000 in total,
    // still evaluate.
    EXPECT_EQ(EvaluateReportExpr(QStringLiteral("1") + QStringLiteral("+1").repeated(100000), ctx).s, QStringLiteral("表达式太长"));
    EXPECT_EQ(EvaluateReportExpr(QStringLiteral("1") + QStringLiteral("+1").repeated(999), ctx).toText(), QStringLiteral("1000"));
}

TEST(ReportExpr, TextsAreNotCutAt255)
{
    TFields ctx;
    const QString longText(300, QLatin1Char('x'));
    // A 300-character literal plus 'y' gives 301 characters.
    EXPECT_EQ(EvaluateReportExpr(QLatin1Char('\'') + longText + QStringLiteral("' + 'y'"), ctx).toText().size(), 301);
}
