/*
 * Parses and evaluates the report expression language into a tree of Node values, and formats
 * results as text. Parser is a recursive-descent reader that turns text into Nodes, lowest
 * precedence first: OR, AND, NOT, one comparison, + and -, * and /, unary signs, then primaries.
 * eval walks that tree against a TRptContext, and errors travel as Error values rather than
 * exceptions. Aggregate nodes keep their running totals inside the tree, so a caller parses once,
 * calls ResetAggregates at the start of a group, UpdateAggregates once per master record, and
 * Evaluate when it needs the result.
 */
#include "uReportExpr.h"

#include "uMoney.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <limits>

namespace {

// --- number masks: [prefix]#,##0.00[suffix], a second section for negatives
QString formatMask(double v, const QString& maskText)
{
    // A second section after ';' is used only for a negative value and only if it is not empty.
    // The value is then made positive and no minus sign is added, so that section's own text must
    // show the sign.
    const QStringList sections = maskText.split(QLatin1Char(';'));
    QString mask = sections.value(0);
    bool negSection = false;
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        mask = sections[1];
        negSection = true;
        v = -v;
    }
    auto isPlace = [](QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('0'); };
    // The number body runs from the first to the last of '#', '0', '.' and ','. Whatever lies
    // before it becomes the prefix and whatever follows becomes the suffix.
    int first = -1, last = -1;
    for (int i = 0; i < mask.size(); ++i)
        if (isPlace(mask[i]) || mask[i] == QLatin1Char('.') || mask[i] == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    // A mask with no placeholders is literal text and comes back unchanged, whatever the value.
    if (first < 0)
        return mask;
    const QString prefix = mask.left(first);
    const QString suffix = mask.mid(last + 1);
    const QString body = mask.mid(first, last - first + 1);
    const int dot = int(body.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString decPart = dot < 0 ? QString() : body.mid(dot + 1);
    // Each '0' is a required place and each '#' an optional one. For example, -1234.5 with
    // "$#,##0.00" gives prefix "$", decimals 2, minDecimals 2 and minInt 1. The digits are
    // "1234.50", grouping makes "1,234.50", and the result is "-$1,234.50".
    const int decimals = int(decPart.count(QLatin1Char('0')) + decPart.count(QLatin1Char('#')));
    const int minDecimals = int(decPart.count(QLatin1Char('0')));
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    QString digits = QString::number(std::abs(v), 'f', decimals);
    QString ip = digits.section(QLatin1Char('.'), 0, 0);
    QString dp = digits.section(QLatin1Char('.'), 1);
    // Optional trailing zeros are dropped. For example, 2.50 with "0.##" gives "2.5", and 2.00
    // gives "2" with no dot.
    while (dp.size() > minDecimals && dp.endsWith(QLatin1Char('0')))
        dp.chop(1);
    // With no required integer place a zero integer part disappears, so 0.5 with "#.##" prints
    // ".5".
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands)
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    QString out = ip + (dp.isEmpty() ? QString() : QLatin1Char('.') + dp);
    // The sign is added only when a nonzero digit is printed, so -0.001 with "0.00" gives "0.00"
    // and not "-0.00". The minus comes before the prefix.
    const bool negative = v < 0 && !negSection && out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

QString plainNumber(double f)
{
    // Fifteen significant digits in 'g' form avoid long binary tails, so 0.1+0.2 prints "0.3".
    return QString::number(f, 'g', 15);
}
} // namespace

TRptValue TRptValue::fromVariant(const QVariant& v)
{
    // A null or invalid variant becomes empty text, not an error, so an empty field prints blank.
    if (v.isNull() || !v.isValid())
        return text(QString());
    // Money is checked before the switch because a custom type has no fixed id to list there. It
    // becomes a double.
    if (v.metaType() == QMetaType::fromType<TMoney>())
        return real(v.value<TMoney>().toDouble());
    switch (v.metaType().id()) {
    case QMetaType::Bool: return boolean(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return integer(v.toLongLong());
    // Values above the qint64 range wrap when cast.
    case QMetaType::ULongLong: return integer(qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return real(v.toDouble());
    // Dates become ISO text, so they compare and sort as text.
    case QMetaType::QDate: return text(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime: return text(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default: return text(v.toString());
    }
}

QString TRptValue::toText(const QString& mask) const
{
    switch (kind) {
    case Integer: return mask.isEmpty() ? QString::number(i) : formatMask(double(i), mask);
    case Float: return mask.isEmpty() ? plainNumber(f) : formatMask(f, mask);
    case Boolean: return b ? QStringLiteral("True") : QStringLiteral("False");
    case Text:
    case Error: return s;
    }
    return s;
}

// Counts ASCII as one column and any other code unit as two. A low surrogate counts zero, so a
// surrogate pair totals two. For example, "a中" is 3 columns.
int TextColumns(const QString& s)
{
    int n = 0;
    for (const QChar c : s)
        n += c.unicode() < 0x80 ? 1 : (c.isLowSurrogate() ? 0 : 2);
    return n;
}

// --- syntax tree
struct TRptExpr::Node {
    // Const nodes use value, Field nodes use name and dataSet, and the remaining kinds keep their
    // operator or upper-case function name in name with their operands in args.
    enum Kind { Const, Field, Call, Unary, Binary, If, Aggregate };
    Kind kind = Const;
    TRptValue value;                       // Const
    QString name;                          // Field (name), Call/Aggregate (upper-case name), operator
    QString dataSet;                       // Field
    std::vector<std::unique_ptr<Node>> args;
    // Aggregate state
    double sum = 0;
    qint64 isum = 0;
    bool allInt = true;
    qint64 count = 0;
    TRptValue best;
    bool hasBest = false;
};

namespace {
using Node = TRptExpr::Node;

class Parser {
public:
    // Keeps a reference to the text, which must outlive the Parser.
    explicit Parser(const QString& t) : s(t) {}
    std::unique_ptr<Node> parse(QString* error)
    {
        auto n = parseOr();
        skip();
        // Text left over after a complete expression is an error, reported at the first unread
        // character counting from 1. For example, "1 2" fails at character 3.
        if (!err.isEmpty() || pos < s.size()) {
            *error = err.isEmpty() ? QStringLiteral("表达式在第 %1 个字符处有误").arg(pos + 1) : err;
            return nullptr;
        }
        return n;
    }

private:
    const QString& s;
    qsizetype pos = 0;
    QString err;
    int depth = 0;
    // Brackets and calls nest at most this deep, so no text can exhaust the stack.
    static constexpr int maxDepth = 200;
    // Counts recursion depth for the scope of each guarded call. parseNot, parseUnary and
    // parsePrimary each add one level, so the limit applies to their combined nesting.
    struct TNest {
        Parser& p;
        explicit TNest(Parser& parser) : p(parser) { ++p.depth; }
        ~TNest() { --p.depth; }
    };

    void skip()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    // Keeps only the first error, so the innermost cause wins over later messages from unwinding
    // callers.
    bool fail(const QString& why)
    {
        if (err.isEmpty())
            err = why;
        return false;
    }
    bool keyword(const char* kw)
    {
        skip();
        const QLatin1String k(kw);
        if (s.mid(pos, k.size()).compare(k, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = pos + k.size();
        // A keyword must end at a word boundary, so "ORDER" is not read as OR followed by "DER".
        // Case does not matter.
        if (end < s.size() && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_')))
            return false;
        pos = end;
        return true;
    }
    // Symbols match exactly and need no boundary.
    bool symbol(const char* sym)
    {
        skip();
        const QLatin1String k(sym);
        if (s.mid(pos, k.size()) != k)
            return false;
        pos += k.size();
        return true;
    }
    // Operators chain at most this long, for the same reason.
    int operators = 0;
    static constexpr int maxOperators = 2000;
    std::unique_ptr<Node> binary(const QString& op, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        // Counts every binary node of the parse. Deep left chains such as 1+1+...+1 are built in a
        // loop and never pass the depth guard.
        if (++operators > maxOperators) {
            fail(QStringLiteral("表达式太长"));
            return nullptr;
        }
        auto n = std::make_unique<Node>();
        n->kind = Node::Binary;
        n->name = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }
    std::unique_ptr<Node> parseOr()
    {
        auto a = parseAnd();
        while (a && keyword("OR"))
            a = binary(QStringLiteral("OR"), std::move(a), parseAnd());
        return a;
    }
    std::unique_ptr<Node> parseAnd()
    {
        auto a = parseNot();
        while (a && keyword("AND"))
            a = binary(QStringLiteral("AND"), std::move(a), parseNot());
        return a;
    }
    std::unique_ptr<Node> parseNot()
    {
        const TNest nest(*this);
        if (depth > maxDepth) {
            fail(QStringLiteral("表达式嵌套太深"));
            return nullptr;
        }
        if (keyword("NOT")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Unary;
            n->name = QStringLiteral("NOT");
            auto a = parseNot();
            if (!a)
                return nullptr;
            n->args.push_back(std::move(a));
            return n;
        }
        return parseCompare();
    }
    std::unique_ptr<Node> parseCompare()
    {
        auto a = parseAdd();
        if (!a)
            return nullptr;
        // Two-character operators are tried first so "<=" is not read as "<" followed by "=". Only
        // one comparison is allowed, so "a<b<c" leaves "<c" unread and fails.
        static const char* ops[] = {"<=", ">=", "<>", "=", "<", ">"};
        for (const char* op : ops)
            if (symbol(op)) {
                auto b = parseAdd();
                if (!b)
                    return nullptr;
                return binary(QLatin1String(op), std::move(a), std::move(b));
            }
        return a;
    }
    std::unique_ptr<Node> parseAdd()
    {
        auto a = parseMul();
        while (a) {
            QString op;
            if (symbol("+"))
                op = QStringLiteral("+");
            else if (symbol("-"))
                op = QStringLiteral("-");
            else
                break;
            auto b = parseMul();
            if (!b)
                return nullptr;
            a = binary(op, std::move(a), std::move(b));
        }
        return a;
    }
    std::unique_ptr<Node> parseMul()
    {
        auto a = parseUnary();
        while (a) {
            QString op;
            if (symbol("*"))
                op = QStringLiteral("*");
            else if (symbol("/"))
                op = QStringLiteral("/");
            else
                break;
            auto b = parseUnary();
            if (!b)
                return nullptr;
            a = binary(op, std::move(a), std::move(b));
        }
        return a;
    }
    std::unique_ptr<Node> parseUnary()
    {
        const TNest nest(*this);
        if (depth > maxDepth) {
            fail(QStringLiteral("表达式嵌套太深"));
            return nullptr;
        }
        if (symbol("-")) {
            auto a = parseUnary();
            if (!a)
                return nullptr;
            auto n = std::make_unique<Node>();
            n->kind = Node::Unary;
            n->name = QStringLiteral("-");
            n->args.push_back(std::move(a));
            return n;
        }
        // A leading '+' is dropped without a node.
        if (symbol("+"))
            return parseUnary();
        return parsePrimary();
    }
    std::unique_ptr<Node> parsePrimary()
    {
        const TNest nest(*this);
        if (depth > maxDepth) {
            fail(QStringLiteral("表达式嵌套太深"));
            return nullptr;
        }
        skip();
        if (pos >= s.size()) {
            fail(QStringLiteral("表达式不完整"));
            return nullptr;
        }
        const QChar c = s[pos];
        // Inside quotes a doubled quote stands for one quote. For example, 'it''s' reads as it's.
        if (c == QLatin1Char('\'')) {
            QString text;
            ++pos;
            for (;;) {
                if (pos >= s.size()) {
                    fail(QStringLiteral("文字缺少结束的引号"));
                    return nullptr;
                }
                if (s[pos] == QLatin1Char('\'')) {
                    if (pos + 1 < s.size() && s[pos + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                text += s[pos++];
            }
            auto n = std::make_unique<Node>();
            n->value = TRptValue::text(text);
            return n;
        }
        // No exponent or sign is read here. ".5" and "5." are both accepted and become Float.
        if (c.isDigit() || (c == QLatin1Char('.') && pos + 1 < s.size() && s[pos + 1].isDigit())) {
            const qsizetype start = pos;
            while (pos < s.size() && s[pos].isDigit())
                ++pos;
            bool real = false;
            if (pos < s.size() && s[pos] == QLatin1Char('.')) {
                real = true;
                ++pos;
                while (pos < s.size() && s[pos].isDigit())
                    ++pos;
            }
            const QString digits = s.mid(start, pos - start);
            auto n = std::make_unique<Node>();
            bool ok = false;
            // Text without a dot is an Integer unless toLongLong fails on overflow, in which case
            // it falls back to a double. For example, 99999999999999999999 becomes Float.
            const qint64 i = real ? 0 : digits.toLongLong(&ok);
            n->value = ok ? TRptValue::integer(i) : TRptValue::real(digits.toDouble());
            return n;
        }
        if (symbol("(")) {
            auto a = parseOr();
            if (!a)
                return nullptr;
            if (!symbol(")")) {
                fail(QStringLiteral("缺少右括号"));
                return nullptr;
            }
            return a;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            QString name = ident();
            QString second;
            // A dot followed by a letter or '_' makes a DataSet.Field pair. "a.5" stops at "a".
            if (pos < s.size() && s[pos] == QLatin1Char('.') && pos + 1 < s.size()
                && (s[pos + 1].isLetter() || s[pos + 1] == QLatin1Char('_'))) {
                ++pos;
                second = ident();
            }
            if (second.isEmpty() && (name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                                     || name.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)) {
                auto n = std::make_unique<Node>();
                n->value = TRptValue::boolean(name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
                return n;
            }
            auto n = std::make_unique<Node>();
            // Only an unqualified name can be a call. Function names are upper-cased here, and
            // unknown functions are accepted and only fail in eval.
            if (second.isEmpty() && symbol("(")) {
                const QString upper = name.toUpper();
                n->name = upper;
                static const QStringList aggregates{QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MAX"),
                                                    QStringLiteral("MIN"), QStringLiteral("AVERAGE")};
                n->kind = upper == QLatin1String("IF") ? Node::If
                          : aggregates.contains(upper) ? Node::Aggregate
                                                       : Node::Call;
                if (!symbol(")")) {
                    for (;;) {
                        auto a = parseOr();
                        if (!a)
                            return nullptr;
                        n->args.push_back(std::move(a));
                        if (symbol(")"))
                            break;
                        if (!symbol(",")) {
                            fail(QStringLiteral("缺少逗号或右括号"));
                            return nullptr;
                        }
                    }
                }
                if (n->kind == Node::If && n->args.size() != 3) {
                    fail(QStringLiteral("IF 需要三个参数"));
                    return nullptr;
                }
                // Aggregates need exactly one argument. COUNT() with none is the one exception and
                // counts records.
                if (n->kind == Node::Aggregate && n->args.size() != 1 && !(upper == QLatin1String("COUNT") && n->args.empty())) {
                    fail(QStringLiteral("%1 需要一个参数").arg(upper));
                    return nullptr;
                }
                return n;
            }
            // A bare COUNT with no brackets is the same as COUNT().
            if (second.isEmpty() && name.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0) {
                n->kind = Node::Aggregate;
                n->name = QStringLiteral("COUNT");
                return n;
            }
            // A bare registered function name becomes a call with no arguments, such as PAGECOUNT.
            // A field with such a name can then be reached only as DataSet.Field.
            if (second.isEmpty() && FindReportFunction(name)) {
                n->kind = Node::Call;
                n->name = name.toUpper();
                return n;
            }
            n->kind = Node::Field;
            n->dataSet = second.isEmpty() ? QString() : name;
            n->name = second.isEmpty() ? name : second;
            return n;
        }
        fail(QStringLiteral("表达式在第 %1 个字符处有误").arg(pos + 1));
        return nullptr;
    }
    QString ident()
    {
        const qsizetype start = pos;
        while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == QLatin1Char('_')))
            ++pos;
        return s.mid(start, pos - start);
    }
};

TRptValue compareValues(const QString& op, const TRptValue& a, const TRptValue& b)
{
    int c = 0;
    if (a.isNumber() && b.isNumber()) {
        // Two Integers are compared exactly, without going through double, which would lose
        // precision above 2^53. Mixed Integer and Float are compared as doubles.
        if (a.kind == TRptValue::Integer && b.kind == TRptValue::Integer)
            c = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        else
            c = a.number() < b.number() ? -1 : (a.number() > b.number() ? 1 : 0);
    } else if (a.kind == TRptValue::Boolean && b.kind == TRptValue::Boolean) {
        c = int(a.b) - int(b.b);
    } else if (a.kind == TRptValue::Text && b.kind == TRptValue::Text) {
        // The text comparison is case sensitive, by UTF-16 code unit.
        c = QString::compare(a.s, b.s);
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
        // Mixed kinds give an error instead of a coerced result, so 1 = '1' is an error.
        return TRptValue::error(QStringLiteral("比较的两边类型不同"));
    }
    bool r = false;
    if (op == QLatin1String("="))
        r = c == 0;
    else if (op == QLatin1String("<>"))
        r = c != 0;
    else if (op == QLatin1String("<"))
        r = c < 0;
    else if (op == QLatin1String(">"))
        r = c > 0;
    else if (op == QLatin1String("<="))
        r = c <= 0;
    else
        r = c >= 0;
    return TRptValue::boolean(r);
}

TRptValue arith(const QString& op, const TRptValue& a, const TRptValue& b)
{
    // '+' joins text when either side is Text, printing the other side plainly, so 'n=' + 3 gives
    // "n=3" and 'x' + TRUE gives "xTrue".
    if (op == QLatin1String("+") && (a.kind == TRptValue::Text || b.kind == TRptValue::Text))
        return TRptValue::text(a.toText() + b.toText());
    if (!a.isNumber() || !b.isNumber())
        return TRptValue::error(QStringLiteral("运算 %1 需要数值").arg(op));
    // Division always gives a Float, so 6/3 is 2.0 and 7/2 is 3.5.
    if (op == QLatin1String("/")) {
        if (b.number() == 0)
            return TRptValue::error(QStringLiteral("除数为零"));
        return TRptValue::real(a.number() / b.number());
    }
    if (a.kind == TRptValue::Integer && b.kind == TRptValue::Integer) {
        qint64 r = 0;
        // Integer + - * stay Integer unless the compiler builtin reports overflow, in which case
        // the result is recomputed as a double below.
        const bool overflow = op == QLatin1String("+")   ? __builtin_add_overflow(a.i, b.i, &r)
                              : op == QLatin1String("-") ? __builtin_sub_overflow(a.i, b.i, &r)
                                                         : __builtin_mul_overflow(a.i, b.i, &r);
        if (!overflow)
            return TRptValue::integer(r);
    }
    const double x = a.number(), y = b.number();
    return TRptValue::real(op == QLatin1String("+") ? x + y : op == QLatin1String("-") ? x - y : x * y);
}

TRptValue eval(const Node& n, const TRptContext& ctx);

// This fallback reads the node's own totals when the context does not answer. SUM stays Integer
// until the first Float or overflow. AVERAGE with no numbers is 0.0, and MAX or MIN with no value
// is Integer 0.
TRptValue aggregateValue(const Node& n)
{
    if (n.name == QLatin1String("COUNT"))
        return TRptValue::integer(n.count);
    if (n.name == QLatin1String("SUM"))
        return n.allInt ? TRptValue::integer(n.isum) : TRptValue::real(n.sum);
    if (n.name == QLatin1String("AVERAGE"))
        return TRptValue::real(n.count ? n.sum / double(n.count) : 0.0);
    return n.hasBest ? n.best : TRptValue::integer(0);
}

TRptValue eval(const Node& n, const TRptContext& ctx)
{
    switch (n.kind) {
    case Node::Const: return n.value;
    case Node::Field: {
        QVariant v;
        if (ctx.FieldValue(n.dataSet, n.name, &v))
            return TRptValue::fromVariant(v);
        return TRptValue::error(QStringLiteral("未知的字段 %1").arg(n.dataSet.isEmpty() ? n.name : n.dataSet + QLatin1Char('.') + n.name));
    }
    case Node::Unary: {
        const TRptValue a = eval(*n.args[0], ctx);
        if (a.kind == TRptValue::Error)
            return a;
        if (n.name == QLatin1String("NOT"))
            return a.kind == TRptValue::Boolean ? TRptValue::boolean(!a.b) : TRptValue::error(QStringLiteral("NOT 需要逻辑值"));
        // Negating the smallest qint64 would overflow, so that value goes to the Float path.
        if (a.kind == TRptValue::Integer && a.i != std::numeric_limits<qint64>::min())
            return TRptValue::integer(-a.i);
        return a.isNumber() ? TRptValue::real(-a.number()) : TRptValue::error(QStringLiteral("负号需要数值"));
    }
    case Node::Binary: {
        const TRptValue a = eval(*n.args[0], ctx);
        if (a.kind == TRptValue::Error)
            return a;
        if (n.name == QLatin1String("AND") || n.name == QLatin1String("OR")) {
            if (a.kind != TRptValue::Boolean)
                return TRptValue::error(QStringLiteral("%1 需要逻辑值").arg(n.name));
            // The left side decides alone when it is FALSE for AND or TRUE for OR, and the right
            // side is then never evaluated. Otherwise the right side's Boolean is the result.
            if (n.name == QLatin1String("AND") ? !a.b : a.b)
                return a;
            const TRptValue b = eval(*n.args[1], ctx);
            if (b.kind == TRptValue::Error || b.kind == TRptValue::Boolean)
                return b;
            return TRptValue::error(QStringLiteral("%1 需要逻辑值").arg(n.name));
        }
        const TRptValue b = eval(*n.args[1], ctx);
        if (b.kind == TRptValue::Error)
            return b;
        // The operator's first character chooses between comparison and arithmetic: '=', '<' and
        // '>' start every comparison operator.
        const QChar c = n.name[0];
        if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return compareValues(n.name, a, b);
        return arith(n.name, a, b);
    }
    case Node::If: {
        const TRptValue c = eval(*n.args[0], ctx);
        if (c.kind == TRptValue::Error)
            return c;
        if (c.kind != TRptValue::Boolean)
            return TRptValue::error(QStringLiteral("IF 的条件需要逻辑值"));
        // Only the chosen branch is evaluated, so an error in the other branch never shows.
        return eval(*n.args[c.b ? 1 : 2], ctx);
    }
    case Node::Aggregate: {
        TRptValue v;
        // The context is asked only for COUNT() or an aggregate of a bare field. Only the field
        // name is passed and any dataset qualifier is dropped. Any other argument uses the node's
        // totals.
        const bool ofField = n.args.empty() || n.args[0]->kind == Node::Field;
        if (ofField && ctx.AggregateValue(n.name, n.args.empty() ? QString() : n.args[0]->name, &v))
            return v;
        return aggregateValue(n);
    }
    case Node::Call: {
        const TRptFunctionInfo* f = FindReportFunction(n.name);
        if (!f)
            return TRptValue::error(QStringLiteral("未知的函数 %1").arg(n.name));
        QList<TRptValue> args;
        // Arguments are evaluated left to right, and the first error is returned without calling
        // the function.
        for (const auto& a : n.args) {
            TRptValue v = eval(*a, ctx);
            if (v.kind == TRptValue::Error)
                return v;
            args.append(v);
        }
        return f->function(args, ctx);
    }
    }
    return TRptValue::error(QString());
}

// Collects aggregates in pre-order, including any nested inside another aggregate's argument. The
// pointers are into the tree owned by m_root.
void collect(Node& n, QList<Node*>& out)
{
    if (n.kind == Node::Aggregate)
        out.append(&n);
    for (auto& a : n.args)
        collect(*a, out);
}

bool usesName(const Node& n, const QString& name)
{
    // Call names are stored upper-case, so an upper-case name matches however the text spelled it.
    if (n.kind == Node::Call && n.name == name)
        return true;
    for (const auto& a : n.args)
        if (usesName(*a, name))
            return true;
    return false;
}
} // namespace

TRptExpr::TRptExpr() = default;
TRptExpr::~TRptExpr() = default;
// Moving moves the unique_ptr, so the nodes keep their addresses and the pointers in m_aggregates
// stay valid.
TRptExpr::TRptExpr(TRptExpr&&) noexcept = default;
TRptExpr& TRptExpr::operator=(TRptExpr&&) noexcept = default;

bool TRptExpr::Parse(const QString& text)
{
    // Every call starts fresh and drops earlier totals. On failure m_root is null and m_aggregates
    // empty, while m_text still holds the rejected text.
    m_text = text;
    m_error.clear();
    m_aggregates.clear();
    Parser p(text);
    m_root = p.parse(&m_error);
    if (m_root)
        collect(*m_root, m_aggregates);
    return m_root != nullptr;
}

bool TRptExpr::UsesPageCount() const
{
    return m_root && usesName(*m_root, QStringLiteral("PAGECOUNT"));
}

bool TRptExpr::HasAggregates() const
{
    return !m_aggregates.isEmpty();
}

TRptValue TRptExpr::Evaluate(const TRptContext& ctx) const
{
    // Before any Parse m_error is empty, so this reports an empty-expression error.
    if (!m_root)
        return TRptValue::error(m_error.isEmpty() ? QStringLiteral("表达式为空") : m_error);
    return eval(*m_root, ctx);
}

void TRptExpr::UpdateAggregates(const TRptContext& ctx)
{
    for (Node* n : m_aggregates) {
        // COUNT() adds one for each record.
        if (n->args.empty()) {
            ++n->count;
            continue;
        }
        const TRptValue v = eval(*n->args[0], ctx);
        // COUNT(x) counts every record, even when x is an error or text.
        if (n->name == QLatin1String("COUNT")) {
            ++n->count;
        } else if (n->name == QLatin1String("MAX") || n->name == QLatin1String("MIN")) {
            // For MAX and MIN, errors are skipped and the first value is taken as it is. Later
            // values of another kind make the comparison an error and are skipped too.
            if (v.kind == TRptValue::Error)
                continue;
            const bool max = n->name == QLatin1String("MAX");
            if (!n->hasBest) {
                n->best = v;
                n->hasBest = true;
            } else {
                const TRptValue gt = compareValues(QStringLiteral(">"), v, n->best);
                // MIN replaces only when the value is not greater and strictly less, so an equal
                // value keeps the first one found.
                if (gt.kind == TRptValue::Boolean && (max ? gt.b : (!gt.b && compareValues(QStringLiteral("<"), v, n->best).b)))
                    n->best = v;
            }
        } else if (v.isNumber()) {
            ++n->count;
            n->sum += v.number();
            // On overflow the builtin leaves a wrapped isum, but allInt turns false and stays
            // false, so isum is no longer read.
            if (v.kind == TRptValue::Integer && n->allInt && !__builtin_add_overflow(n->isum, v.i, &n->isum)) {
            } else {
                n->allInt = false;
            }
        }
    }
}

void TRptExpr::ResetAggregates()
{
    // Call this at the start of each group so totals do not carry over from the previous one.
    for (Node* n : m_aggregates) {
        n->sum = 0;
        n->isum = 0;
        n->allInt = true;
        n->count = 0;
        n->hasBest = false;
        n->best = TRptValue();
    }
}

TRptValue EvaluateReportExpr(const QString& text, const TRptContext& ctx)
{
    // A one-shot expression never receives UpdateAggregates, so its aggregates give the context's
    // answer or the empty totals.
    TRptExpr e;
    if (!e.Parse(text))
        return TRptValue::error(e.Error());
    return e.Evaluate(ctx);
}

QString QuotedReportText(const QString& text)
{
    // The parameter is const, so it is copied before replace changes it. For example, it's becomes
    // 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
