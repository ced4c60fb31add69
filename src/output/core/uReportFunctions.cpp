// The report functions every expression may call: the four page functions and the 27 of dates,
// texts and amounts. They register on first use of the function list, so they are there before
// any report is built.

#include "uReportExpr.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace {
// Vendor string given to every built-in function that reg registers in registerAll.
const QString vendor = QStringLiteral("QryRpt");

// Shared error for bad arguments; the message carries the function's name so a report shows which
// call was wrong.
TRptValue bad(const QString& name)
{
    return TRptValue::error(QStringLiteral("%1 的参数不对").arg(name));
}

// The program's own locale for day and month names, whatever the machine's.
const QLocale& chinese()
{
    // Built once, on the first call; DAYSTRING and MONTHSTRING take their names from it.
    static const QLocale l(QLocale::Chinese, QLocale::China);
    return l;
}

// Tries each date-and-time pattern in order and returns the first valid parse, then tries each
// date-only pattern with the time set to midnight. For example, "2024/3/5" fails every pattern
// with a time and matches "yyyy/M/d" as 2024-03-05 00:00. Text that fits no pattern yields an
// invalid QDateTime, which every caller checks.
QDateTime readDateTime(const QString& text)
{
    // Surrounding spaces are dropped so that a padded field still parses.
    const QString t = text.trimmed();
    static const QStringList dtFormats{QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd H:mm:ss"),
                                       QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                       QStringLiteral("yyyy/M/d H:mm:ss"), QStringLiteral("yyyy/M/d H:mm")};
    for (const QString& f : dtFormats) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    static const QStringList dFormats{QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy.M.d"),
                                      QStringLiteral("yyyyMMdd")};
    for (const QString& f : dFormats) {
        const QDate d = QDate::fromString(t, f);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return {};
}

// Plain time patterns are tried first. Text holding a full date and time, such as "2024-03-05
// 08:30", falls back to readDateTime, and only its time is kept. An invalid QTime means nothing
// matched.
QTime readTime(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* f : {"H:mm:ss", "H:mm:ss.zzz", "H:mm"}) {
        const QTime tm = QTime::fromString(t, QLatin1String(f));
        if (tm.isValid())
            return tm;
    }
    const QDateTime dt = readDateTime(t);
    return dt.isValid() ? dt.time() : QTime();
}

// A date/time format written with y, m, d, h, n (minutes), s and quoted literals, in Qt's terms.
QString qtFormat(const QString& f)
{
    // For example, "yyyy-mm-dd hh:nn" becomes "yyyy-MM-dd HH:mm": here m is the month and n the
    // minute, while Qt uses M for the month and m for the minute.
    QString out;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        // A quoted part is copied as a Qt literal, with any single quote inside it doubled. A
        // quote with no closing partner takes the rest of the string.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = f.indexOf(c, i + 1);
            const QString lit = f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            out += QLatin1Char('\'') + QString(lit).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
            // Moves i onto the closing quote, or past the end, so the loop's ++i resumes after the
            // literal.
            i = end < 0 ? f.size() : end;
            continue;
        }
        // Counts the run of one letter in either case, so "MMM" and "mmm" are handled as one unit.
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n].toLower() == c.toLower())
            ++n;
        // The original run is kept for letters with no meaning here, which are quoted so Qt prints
        // them unchanged, and for punctuation, which is copied as is.
        const QString run = f.mid(i, n);
        const QChar l = c.toLower();
        // One or two y give a two-digit year, and three or more give a four-digit year. The other
        // letters are capped at Qt's longest form of each.
        if (l == QLatin1Char('y'))
            out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        else if (l == QLatin1Char('m'))
            out += QString(qMin<qsizetype>(n, 4), QLatin1Char('M'));
        else if (l == QLatin1Char('d'))
            out += QString(qMin<qsizetype>(n, 4), QLatin1Char('d'));
        else if (l == QLatin1Char('h'))
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('H'));
        else if (l == QLatin1Char('n'))
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('m'));
        else if (l == QLatin1Char('s'))
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('s'));
        else if (c.isLetter())
            out += QLatin1Char('\'') + run + QLatin1Char('\'');
        else
            out += run;
        // Skips the rest of the run; the loop's ++i then moves to the next unit.
        i += n - 1;
    }
    return out;
}

// Division rounded toward negative infinity instead of toward zero. For example, -7 / 2 truncates
// to -3; the remainder is nonzero and the signs differ, so the result is -4. b must not be zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
// Remainder taking the sign of b, so floorMod(-7, 2) is -7 - (-4 * 2) = 1. CALCDATE and CALCTIME
// use it to keep months, minutes and seconds in range.
qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Writes the amount rounded to whole hundredths (fen). A negative or non-finite amount sets *ok to
// false. Zero, or 1e10 fen or more, gives empty text with *ok still true.
QString rmbWords(double amount, bool* ok)
{
    *ok = true;
    // Indexes 0 to 9 are read by place and indexes 10 to 19 by digit value, as the loops below
    // show.
    static const QString table = QStringLiteral("仟佰拾万仟佰拾元角分零壹贰叁肆伍陆柒捌玖");
    const double fen = std::round(amount * 100);
    if (fen < 0 || !std::isfinite(fen)) {
        *ok = false;
        return {};
    }
    if (fen == 0 || fen >= 1e10)
        return {};
    // The decimal digits of the fen count; since it is below 1e10, there are at most ten, one per
    // place.
    const QString s = QString::number(qint64(fen));
    const int len = int(s.size());
    QString out;
    // Each place above the top digit gets a space and its place entry. For example, 123.45 becomes
    // 12345 with len 5, so places 1 to 4 are filled here.
    for (int place = 1; place <= 9 - len; ++place)
        out += QLatin1Char(' ') + table[place - 1];
    out += QStringLiteral("￥");
    // The place entry just above the top digit follows the currency sign. For len 5 this is
    // table[4]; with ten digits there is none.
    if (10 - len >= 1)
        out += table[10 - len - 1];
    // Each digit is followed by its own place entry. For len 5, digit i takes table[5 + i], so the
    // last digit lands on table[9].
    for (int i = 0; i < len; ++i) {
        out += table[10 + (s[i].unicode() - '0')];
        out += table[11 - len + i - 1];
    }
    return out;
}

// Pads on the chosen side until TextColumns reaches len. Text already that wide or wider, or a
// negative len, comes back unchanged.
QString padTo(QString s, qint64 len, QChar fill, bool front)
{
    const int missing = int(qMax<qint64>(0, len - TextColumns(s)));
    const QString pad(missing, fill);
    return front ? pad + s : s + pad;
}

using Args = QList<TRptValue>;

// Checks the argument count and kinds of the code's letters (N: number, S: text).
bool argsMatch(const QString& code, const Args& args)
{
    // The code's first character is skipped, and each remaining letter stands for one argument, so
    // "1SNNN" expects four arguments. Letters other than N and S accept any value.
    const QString letters = code.mid(1);
    if (letters.size() != args.size())
        return false;
    for (int i = 0; i < args.size(); ++i) {
        if (letters[i] == QLatin1Char('N') && !args[i].isNumber())
            return false;
        if (letters[i] == QLatin1Char('S') && args[i].kind != TRptValue::Text)
            return false;
    }
    return true;
}

struct TDef {
    const char* name;
    const char* code;
    const char* description;
    TRptFunction fn;
};

// Declared ahead so that registry() can call it.
void registerAll(QList<TRptFunctionInfo>& list);

// The built-ins are added inside a function-local static initializer, which C++ runs once. They
// are therefore in place before any caller sees the list and before any function added through
// RegisterReportFunction.
QList<TRptFunctionInfo>& registry()
{
    static QList<TRptFunctionInfo> list;
    static const bool once = [] {
        registerAll(list);
        return true;
    }();
    (void)once;
    return list;
}

// Names compare without regard to case, and the first entry wins. A later function whose name is
// already present, such as "pagenum", is dropped without notice.
void add(QList<TRptFunctionInfo>& list, const TRptFunction& fn, const QString& name, const QString& description,
         const QString& vend, const QString& arguments)
{
    for (const auto& f : list)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return;
    list.append({name, description, vend, arguments, fn});
}

// Page number as a report shows it when pages are spanned. With a master and spanCount 1, page 3
// gives (3 - 1) / 2 + 1 = 2. Without a master, pageInSpan is used once it is positive; otherwise
// the raw page is returned.
int pageNum(const TRptContext& c)
{
    if (c.hasMaster && c.spanCount > 0)
        return (c.page - 1) / (c.spanCount + 1) + 1;
    if (!c.hasMaster && c.spanCount > 0 && c.pageInSpan > 0)
        return c.pageInSpan;
    return c.page;
}

void registerAll(QList<TRptFunctionInfo>& list)
{
    // Wraps each body so that, when checkArgs is set, the argument count and kinds are checked
    // against the code first. A mismatch returns bad(name) without running the body.
    auto reg = [&list](const char* name, const char* code, const char* description, TRptFunction body, bool checkArgs = true) {
        const QString n = QString::fromUtf8(name);
        const QString c = QString::fromUtf8(code);
        TRptFunction fn = [n, c, body, checkArgs](const Args& a, const TRptContext& ctx) {
            if (checkArgs && !argsMatch(c, a))
                return bad(n);
            return body(a, ctx);
        };
        add(list, fn, n, QString::fromUtf8(description), vendor, c);
    };
    // Used where a number must be whole, since argsMatch only checks that an argument is a number.
    auto isInt = [](const TRptValue& v) { return v.kind == TRptValue::Integer; };

    reg("PAGENUM", "3", "PageNum|取当前正确的页码(主要是拼页时使用)",
        [](const Args&, const TRptContext& c) { return TRptValue::integer(pageNum(c)); });
    reg("PAGECOUNT", "3", "PageCount|总页数", [](const Args&, const TRptContext& c) {
        // Divides the page count by the pages per span, and never reports fewer than one page.
        const int n = c.spanCount > 0 ? c.pageCount / (c.spanCount + 1) : c.pageCount;
        return TRptValue::integer(qMax(1, n));
    });
    reg("SPANPAGENUM", "3", "SpanPageNum|当前属于第几个拼页",
        [](const Args&, const TRptContext& c) { return TRptValue::integer(c.currentSpan + 1); });
    reg("SPANPAGECOUNT", "3", "SpanPageCount|共有多少个拼页",
        [](const Args&, const TRptContext& c) { return TRptValue::integer(c.spanCount + 1); });
    reg("RMBDX", "3N", "RMBDx(<F>)|将整数或浮点数转换成人民币大写", [](const Args& a, const TRptContext&) {
        bool ok = true;
        // rmbWords reports only negative or non-finite amounts as failures.
        const QString s = rmbWords(a[0].number(), &ok);
        return ok ? TRptValue::text(s) : TRptValue::error(QStringLiteral("金额不能为负数"));
    });
    reg("RMB", "2N", "RMB(<F>)|将整数或浮点数转换为货币格式(￥#,##0.00)", [](const Args& a, const TRptContext&) {
        // The value is turned into a float before formatting, so integers also print with two
        // decimals.
        return TRptValue::text(TRptValue::real(a[0].number()).toText(QStringLiteral("￥#,##0.00;￥-#,##0.00")));
    }, false);
    // RMB's own message for a value that is no number.
    list.last().function = [f = list.last().function](const Args& a, const TRptContext& c) {
        if (a.size() != 1 || !a[0].isNumber())
            return TRptValue::error(QStringLiteral("数据类型必须为整数或浮点数"));
        return f(a, c);
    };
    reg("LongDate", "1S", "LongDate(<F>)|格式化日期为: yyyy年mm月dd日", [](const Args& a, const TRptContext&) {
        const QDateTime d = readDateTime(a[0].s);
        // An unreadable date prints an empty form with the same layout instead of an error.
        return TRptValue::text(d.isValid() ? d.toString(QStringLiteral("yyyy'年'MM'月'dd'日'")) : QStringLiteral("    年  月  日"));
    });
    reg("LongDate1", "1S", "LongDate1(<F>)|格式化日期为: yyyy-mm-dd", [](const Args& a, const TRptContext&) {
        const QDateTime d = readDateTime(a[0].s);
        // An unreadable date prints ten spaces, the width of yyyy-MM-dd.
        return TRptValue::text(d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(10, QLatin1Char(' ')));
    });
    reg("CURRENCY", "7", "CURRENCY|取当前缺省货币符号",
        [](const Args&, const TRptContext&) { return TRptValue::text(QStringLiteral("￥")); }, false);
    reg("STRTOINT", "7S", "STRTOINT(<X>)|将字符串转换成整数", [](const Args& a, const TRptContext&) {
        bool ok = false;
        const qint64 v = a[0].s.trimmed().toLongLong(&ok);
        // Only whole numbers pass after trimming; "12.5" and "" are errors.
        return ok ? TRptValue::integer(v) : TRptValue::error(QStringLiteral("'%1' 不是整数").arg(a[0].s));
    });
    reg("STRTONUM", "7S", "STRTONUM(<X>)|将字符串转换成数字", [](const Args& a, const TRptContext&) {
        const QString t = a[0].s.trimmed();
        // Empty text counts as zero, not as an error.
        if (t.isEmpty())
            return TRptValue::real(0);
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? TRptValue::real(v) : TRptValue::error(QStringLiteral("'%1' 不是数字").arg(a[0].s));
    });
    reg("DATEDIFF", "1SS", "DATEDIFF(<D1>,<D2>)|计算日期< D1 >与< D2 >之间的差值", [](const Args& a, const TRptContext&) {
        const QDateTime d1 = readDateTime(a[0].s), d2 = readDateTime(a[1].s);
        if (!d1.isValid() || !d2.isValid())
            return TRptValue::error(QStringLiteral("日期有误"));
        // Fractional days from D1 to D2, negative when D2 is earlier. For example, 2024-01-01 to
        // 2024-01-02 12:00 gives 1.5.
        return TRptValue::real(double(d1.msecsTo(d2)) / 86400000.0);
    });
    reg("FORMATDATETIME", "1SS", "FORMATDATETIME(<D>,<F>)|用格式<F>格式化日期与时间<D>", [](const Args& a, const TRptContext&) {
        const QDateTime d = readDateTime(a[0].s);
        if (!d.isValid())
            return TRptValue::error(QStringLiteral("日期有误"));
        // The format uses this program's letters and is converted by qtFormat.
        return TRptValue::text(d.toString(qtFormat(a[1].s)));
    });
    reg("CALCDATE", "1SNNN", "CALCDATE( DT, D, M, Y )|日期<DT>加上< D >日,< M >月,< Y >年",
        [isInt](const Args& a, const TRptContext&) {
            if (!isInt(a[1]) || !isInt(a[2]) || !isInt(a[3]))
                return bad(QStringLiteral("CALCDATE"));
            const QDateTime dt = readDateTime(a[0].s);
            if (!dt.isValid())
                return TRptValue::error(QStringLiteral("日期有误"));
            // The day of the month stays; a day past the month's end runs into the next month.
            const QDate base = dt.date();
            // The month is moved by M without wrapping, and floorDiv carries whole years out of
            // it. For example, 2024-11-15 plus 3 months gives month 14, year 2025 and m 2.
            const qint64 month = base.month() + a[2].i;
            const qint64 year = base.year() + a[3].i + floorDiv(month - 1, 12);
            // Adding 11999, one less than a multiple of 12, leaves the value equal to month - 1
            // modulo 12. m therefore lies in 1 to 12 even when month is zero or negative.
            const qint64 m = floorMod(month + 11999, 12) + 1;
            // These limits keep the year and the day count within what the int casts and QDate
            // below can take.
            if (year < -9999 || year > 99999 || std::abs(a[1].i) > 36500000)
                return TRptValue::error(QStringLiteral("日期超出范围"));
            // Starts from the first of the target month and adds the day offset. So 2024-01-31
            // plus one month is 2024-02-01 plus 30 days, which is 2024-03-02.
            const QDate r = QDate(int(year), int(m), 1).addDays(base.day() - 1 + a[1].i);
            if (!r.isValid())
                return TRptValue::error(QStringLiteral("日期超出范围"));
            return TRptValue::text(r.toString(QStringLiteral("yyyy-MM-dd")));
        });
    auto datePart = [](int which) {
        return [which](const Args& a, const TRptContext&) {
            const QDateTime d = readDateTime(a[0].s);
            if (!d.isValid())
                return TRptValue::error(QStringLiteral("日期有误"));
            const QDate x = d.date();
            // Qt numbers weekdays from 1 for Monday to 7 for Sunday; % 7 + 1 turns this into 1 for
            // Sunday to 7 for Saturday.
            return TRptValue::integer(which == 0 ? x.day() : which == 1 ? x.month() : which == 2 ? x.year() : x.dayOfWeek() % 7 + 1);
        };
    };
    reg("EXTRACTDAY", "1S", "EXTRACTDAY(<DATE>)|取日期<DATE>的日(Day)", datePart(0));
    reg("EXTRACTMONTH", "1S", "EXTRACTMONTH(<DATE>)|取日期<DATE>的月份", datePart(1));
    reg("EXTRACTYEAR", "1S", "EXTRACTYEAR(<DATE>)|取日期<DATE>的年份", datePart(2));
    reg("DAYOFWEEK", "1S", "DAYOFWEEK(<DATE>)|日期<DATE>是星期几(1..7)", datePart(3));
    reg("DAYSTRING", "1N", "DAYSTRING(<D>)|取数字<D>(0..6)的星期名", [isInt](const Args& a, const TRptContext&) {
        if (!isInt(a[0]) || a[0].i < 1 || a[0].i > 7)
            return TRptValue::error(QStringLiteral("星期应为 1 到 7"));
        // Maps the DAYOFWEEK numbering back to Qt's: 1 (Sunday) becomes 7, and every other day
        // drops by one.
        return TRptValue::text(chinese().dayName(a[0].i == 1 ? 7 : int(a[0].i) - 1, QLocale::LongFormat));
    });
    reg("MONTHSTRING", "1N", "MONTHSTRING(<M>)|取数字<M>(1..12)的月份名", [isInt](const Args& a, const TRptContext&) {
        if (!isInt(a[0]) || a[0].i < 1 || a[0].i > 12)
            return TRptValue::error(QStringLiteral("月份应为 1 到 12"));
        return TRptValue::text(chinese().monthName(int(a[0].i), QLocale::LongFormat));
    });
    reg("CALCTIME", "1SNNN", "CALCTIME( T, H, M, S )|时间< T > 增加 H 小时, M 分钟 , S 秒",
        [isInt](const Args& a, const TRptContext&) {
            if (!isInt(a[1]) || !isInt(a[2]) || !isInt(a[3]))
                return bad(QStringLiteral("CALCTIME"));
            const QTime t = readTime(a[0].s);
            if (!t.isValid())
                return TRptValue::error(QStringLiteral("时间有误"));
            // Adds the parts without range limits, then carries with floor arithmetic so that
            // negative amounts borrow. For example, 23:59:30 plus 45 seconds gives s 75; the
            // carries make m 60 and s 15, then h 24 and m 0, and the wrap at one day gives
            // 00:00:15.
            qint64 s = t.second() + a[3].i, m = t.minute() + a[2].i, h = t.hour() + a[1].i;
            m += floorDiv(s, 60);
            s = floorMod(s, 60);
            h += floorDiv(m, 60);
            m = floorMod(m, 60);
            h = floorMod(h, 24);
            return TRptValue::text(QTime(int(h), int(m), int(s), t.msec()).toString(QStringLiteral("HH:mm:ss")));
        });
    reg("TRIM", "7S", "TRIM(<S>)|去除字符串< S >的前后空格",
        [](const Args& a, const TRptContext&) { return TRptValue::text(a[0].s.trimmed()); });
    reg("STRLEN", "7S", "STRLEN(<S>)|返回< S >的字符长度",
        [](const Args& a, const TRptContext&) { return TRptValue::integer(TextColumns(a[0].s)); });
    reg("STRETCHSTR", "7SN", "STRETCHSTR(<S>,<L>)|在字符串< S >的每个字符之间添加< L >个空格",
        [isInt](const Args& a, const TRptContext&) {
            // The gap must be a whole number from 0 to 1000 spaces.
            if (!isInt(a[1]) || a[1].i < 0 || a[1].i > 1000)
                return bad(QStringLiteral("STRETCHSTR"));
            QString out;
            const QString gap(int(a[1].i), QLatin1Char(' '));
            for (qsizetype i = 0; i < a[0].s.size(); ++i) {
                out += a[0].s[i];
                // A surrogate pair is copied whole so that no gap splits one character.
                if (a[0].s[i].isHighSurrogate() && i + 1 < a[0].s.size())
                    out += a[0].s[++i];
                out += gap;
            }
            // Drops the last gap; any trailing spaces that were in S go as well. For example, "ab"
            // with 1 gives "a b".
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            return TRptValue::text(out);
        });
    reg("CHR", "7N", "CHR(<I>)|将ASCII码转换成字符", [isInt](const Args& a, const TRptContext&) {
        if (!isInt(a[0]) || a[0].i < 0 || a[0].i > 127)
            return TRptValue::error(QStringLiteral("CHR 的代码应在 0 到 127 之间"));
        // Codes are limited to ASCII, so the value fits one UTF-16 unit.
        return TRptValue::text(QString(QChar(char16_t(a[0].i))));
    });
    reg("ABS", "2N", "ABS(<I>)|返回< I >的绝对值", [](const Args& a, const TRptContext&) {
        if (a[0].kind == TRptValue::Integer)
            return a[0].i == std::numeric_limits<qint64>::min() ? TRptValue::real(-double(a[0].i)) : TRptValue::integer(std::abs(a[0].i));
        return TRptValue::real(std::abs(a[0].f));
    });
    auto pad = [isInt](bool front, bool zero) {
        return [front, zero, isInt](const Args& a, const TRptContext&) {
            const QString name = zero ? QStringLiteral("PADLEFTZERO") : front ? QStringLiteral("PADLEFT") : QStringLiteral("PADRIGHT");
            // These checks replace reg's, because the first argument may be a number as well as
            // text.
            if (a.size() != 2 || !isInt(a[1]))
                return bad(name);
            const TRptValue& s = a[0];
            // PADLEFTZERO takes text or integers; PADLEFT and PADRIGHT also take floats.
            if (s.kind != TRptValue::Text && s.kind != TRptValue::Integer && (zero || s.kind != TRptValue::Float))
                return bad(name);
            return TRptValue::text(padTo(s.toText(), a[1].i, zero ? QLatin1Char('0') : QLatin1Char(' '), front));
        };
    };
    reg("PADLEFT", "7SN", "PADLEFT(<S>,<Len>)|在字符串< S >前添加空格,直至长度为< Len >", pad(true, false), false);
    reg("PADRIGHT", "7SN", "PADRIGHT(<S>,<Len>)|在字符串< S >后添加空格,直至长度为< Len >", pad(false, false), false);
    reg("PADLEFTZERO", "7SN", "PADLEFTZERO(<S>,<Len>)|在字符串< S >后添加\"0\",直至长度为< Len >", pad(true, true), false);
    reg("INSERTSTR", "7SS", "INSERTSTR(<Source>,<Insert>)|在字符串<Source>包含\"%s\"的地方，用<Insert>代替",
        [](const Args& a, const TRptContext&) {
            QString out;
            bool used = false;
            const QString& src = a[0].s;
            for (qsizetype i = 0; i < src.size(); ++i) {
                // A % at the very end of the source is copied as is.
                if (src[i] == QLatin1Char('%') && i + 1 < src.size()) {
                    // "%%" writes a single percent sign.
                    if (src[i + 1] == QLatin1Char('%')) {
                        out += QLatin1Char('%');
                        ++i;
                        continue;
                    }
                    // %s or %S is replaced by the second argument, and only one may appear.
                    if (src[i + 1].toLower() == QLatin1Char('s')) {
                        if (used)
                            return TRptValue::error(QStringLiteral("格式中的 %s 多于参数"));
                        out += a[1].s;
                        used = true;
                        ++i;
                        continue;
                    }
                }
                out += src[i];
            }
            return TRptValue::text(out);
        });
    reg("ROUND", "7NN", "ROUND(<浮点数>,<第几位取整>)|<浮点数>按<第几位取整>取整，round(126.12,1) ==> 126.1 ; round(126.12,-1) ==> 130 ",
        [isInt](const Args& a, const TRptContext&) {
            // Only float values are rounded; an integer first argument is an error. The digit
            // count is limited to 300 either way.
            if (a[0].kind != TRptValue::Float || !isInt(a[1]) || std::abs(a[1].i) > 300)
                return bad(QStringLiteral("ROUND"));
            // For example, ROUND(126.12, 1) scales by 10 to 1261.2, rounds to 1261 and divides
            // back to 126.1. ROUND(126.12, -1) divides by 10 to 12.612, rounds to 13 and
            // multiplies back to 130. std::nearbyint follows the current rounding mode, which by
            // default rounds ties to even.
            const double p = std::pow(10.0, double(std::abs(a[1].i)));
            const double x = a[0].f;
            return TRptValue::real(a[1].i >= 0 ? std::nearbyint(x * p) / p : std::nearbyint(x / p) * p);
        });
}
} // namespace

// Adds to the same list as the built-ins, which are registered first, so a name already present is
// ignored.
void RegisterReportFunction(const TRptFunction& function, const QString& name, const QString& description,
                            const QString& vend, const QString& arguments)
{
    add(registry(), function, name, description, vend, arguments);
}

// The first call fills the list with the built-ins.
const QList<TRptFunctionInfo>& ReportFunctions()
{
    return registry();
}

// Case-insensitive linear search that returns a pointer into the list, or nullptr when the name is
// absent. A later RegisterReportFunction can reallocate the list and so invalidate the pointer.
const TRptFunctionInfo* FindReportFunction(const QString& name)
{
    for (const auto& f : registry())
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}
