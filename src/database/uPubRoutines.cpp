#include "uPubRoutines.h"

#include "uImeTable.h"
#include "uSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <algorithm>

namespace {
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString& imeTablePathOverride()
{
    static QString path;
    return path;
}
} // namespace

bool IsAllDigits(const QString& s)
{
    for (const QChar c : s)
        if (!isDigit(c))
            return false;
    return true;
}

void GetWeekChar(int day, QString& s)
{
    static const char16_t* const names[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    if (day >= 0 && day <= 6)
        s = QString::fromUtf16(names[day]);
}

QString ImeTablePath()
{
    const QString& path = imeTablePathOverride();
    if (!path.isEmpty())
        return path;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Ime.DCT"));
}

void SetImeTablePath(const QString& path)
{
    imeTablePathOverride() = path;
}

void GetPyWbCodes(const QString& text, QString& py, QString& wbh, QString& wb)
{
    TImeTable::cached(ImeTablePath())->lookup(text, py, wbh, wb);
    for (QString* code : {&py, &wbh, &wb})
        code->truncate(TSchema::SearchCodeWidth);
}

QString Isbn13To10(const QString& isbn13)
{
    const QString s = UnformatIsbn13(isbn13);
    if (s.size() < 12)
        return {};
    int sum = 0;
    for (int k = 1; k <= 9; ++k) {
        const QChar c = s[2 + k];
        if (!isDigit(c))
            return {};
        sum += c.digitValue() * (11 - k);
    }
    const int check = (11 - sum % 11) % 11;
    return s.mid(3, 9) + (check == 10 ? QStringLiteral("x") : QString::number(check));
}

QString Isbn10To13(const QString& isbn10)
{
    const QString s = UnformatIsbn10(isbn10);
    if (s.size() < 9)
        return {};
    const QString t = QStringLiteral("978") + s.left(9);
    int odd = 0;
    int even = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = t[i];
        if (!isDigit(c))
            return {};
        (i % 2 == 0 ? odd : even) += c.digitValue();
    }
    const int check = (10 - (odd + 3 * even) % 10) % 10;
    return t + QString::number(check);
}

QString FormatIsbn13(const QString& digits)
{
    return QStringList{digits.mid(0, 3), digits.mid(3, 1), digits.mid(4, 4), digits.mid(8, 4), digits.mid(12, 1)}
        .join(u'-');
}

QString FormatIsbn10(const QString& digits)
{
    return QStringList{digits.mid(0, 1), digits.mid(1, 4), digits.mid(5, 4), digits.mid(9, 1)}.join(u'-');
}

QString UnformatIsbn13(const QString& s)
{
    QString digits = s;
    digits.remove(u'-');
    return digits;
}

QString UnformatIsbn10(const QString& s)
{
    return UnformatIsbn13(s);
}

namespace {
// The characters a key changes besides the small letters a-z, which become capitals: each range
// to the replacement of its first character and the characters after that one; a replacement 0
// takes the characters out. Blanks and colons become a colon, which marks where a label ends.
struct TIsbnFold {
    char16_t first, last, to;
};
constexpr TIsbnFold isbnFolds[] = {
    {0xff10, 0xff1a, u'0'},   // full-width digits and colon
    {0xff21, 0xff3a, u'A'},   // full-width capitals
    {0xff41, 0xff5a, u'A'},   // full-width small letters, as capitals
    {u'-', u'-', 0},          {0xff0d, 0xff0d, 0}, {0x2013, 0x2013, 0},   {0x2014, 0x2014, 0},
    {u' ', u' ', u':'},       {u'\t', u'\t', u':'}, {u'\n', u'\n', u':'},   {u'\r', u'\r', u':'},
    {0x00a0, 0x00a0, u':'},   {0x3000, 0x3000, u':'},
};

const TIsbnFold* isbnFold(char16_t c)
{
    for (const TIsbnFold& f : isbnFolds)
        if (c >= f.first && c <= f.last)
            return &f;
    return nullptr;
}

// What goes once the characters are folded, in this order: a label naming the length with the
// colon or blank after it, then the colons, then the labels.
const QStringList& isbnCuts()
{
    static const QStringList cuts{QStringLiteral("ISBN13:"), QStringLiteral("ISBN10:"), QStringLiteral("ISBN:13:"),
                                  QStringLiteral("ISBN:10:"), QStringLiteral(":"),        QStringLiteral("ISBN"),
                                  QStringLiteral("ISSN")};
    return cuts;
}

// SQLite: the folded character at position i of the column, in one CASE (SQLite parses only so
// many expressions one inside the other). Most characters are left as they are (digits first of
// all): they are told apart first, by the widest range of codes around the digits that holds no
// folded one; the others by their code.
QString sqliteFoldAt(const QString& column, int i)
{
    const QString ch = QStringLiteral("substr(%1, %2, 1)").arg(column).arg(i);
    const QString u = QStringLiteral("unicode(%1)").arg(ch);
    int below = 0, above = 0xffff;
    QList<std::pair<QString, QStringList>> singles;   // replacement, codes
    QString ranges;
    for (const TIsbnFold& f : isbnFolds) {
        if (f.last < u'0')
            below = std::max(below, int(f.last));
        else
            above = std::min(above, int(f.first));
        if (f.first == f.last) {
            const QString to = f.to ? QStringLiteral("'%1'").arg(QChar(f.to)) : QStringLiteral("''");
            auto it = std::find_if(singles.begin(), singles.end(), [&](const auto& s) { return s.first == to; });
            if (it == singles.end())
                it = singles.insert(singles.end(), {to, {}});
            it->second << QString::number(f.first);
        } else {
            const QString to = f.to ? QStringLiteral("char(%1 - %2)").arg(u).arg(int(f.first) - int(f.to)) : QStringLiteral("''");
            ranges += QStringLiteral(" WHEN %1 BETWEEN %2 AND %3 THEN %4").arg(u).arg(int(f.first)).arg(int(f.last)).arg(to);
        }
    }
    QString single;
    for (const auto& [to, codes] : std::as_const(singles))
        single += QStringLiteral(" WHEN %1 IN (%2) THEN %3").arg(u, codes.join(QStringLiteral(", ")), to);
    // Past the end of the text the character is empty and its code null: left as it is.
    return QStringLiteral("CASE WHEN coalesce(%1, %2) BETWEEN %2 AND %3 THEN %4%5%6 ELSE %4 END")
        .arg(u)
        .arg(below + 1)
        .arg(above - 1)
        .arg(ch, single, ranges);
}

// The characters of a range as text, in order.
QString charRange(char16_t first, char16_t last)
{
    QString s;
    for (char16_t c = first; c <= last; ++c)
        s += QChar(c);
    return s;
}
} // namespace

QString IsbnKey(const QString& written)
{
    QString key;
    key.reserve(written.size());
    for (const QChar c : written) {
        if (c >= u'a' && c <= u'z')
            key += QChar(char16_t(c.unicode() - u'a' + u'A'));
        else if (const TIsbnFold* f = isbnFold(c.unicode()); !f)
            key += c;
        else if (f->to)
            key += QChar(char16_t(f->to + (c.unicode() - f->first)));
    }
    for (const QString& cut : isbnCuts())
        key.remove(cut);
    return key;
}

QString IsbnKeyColumn(const TDbDialect& d, const QString& column)
{
    QString sql;
    if (d.engine() == TDbEngine::PostgreSQL) {
        // One translate(), capitals included (upper() would change letters of other scripts
        // too); it takes out the characters of `from` that `to` has none for: those last.
        QString from = charRange(u'a', u'z'), to = charRange(u'A', u'Z'), out;
        for (const TIsbnFold& f : isbnFolds) {
            if (f.to) {
                from += charRange(f.first, f.last);
                to += charRange(f.to, char16_t(f.to + (f.last - f.first)));
            } else {
                out += charRange(f.first, f.last);
            }
        }
        sql = QStringLiteral("translate(%1::text, '%2', '%3')").arg(column, from + out, to);
    } else {
        // A text of visible ASCII characters only, as most are, loses its hyphens; any other
        // is folded a character at a time. Capitals last: upper() changes only the letters a-z,
        // and no fold gives a small one.
        QStringList chars;
        for (int i = 1; i <= IsbnKeyWidth; ++i)
            chars << QStringLiteral("(%1)").arg(sqliteFoldAt(column, i));
        QString visible = column;
        for (const TIsbnFold& f : isbnFolds) {
            if (f.first < u'!' || f.last > u'~')
                continue;
            Q_ASSERT(f.first == f.last);   // no range of visible ASCII characters is folded
            visible = QStringLiteral("replace(%1, '%2', '%3')").arg(visible, QChar(f.first), f.to ? QString(QChar(f.to)) : QString());
        }
        sql = QStringLiteral("upper(CASE WHEN %1 GLOB '*[^!-~]*' THEN %2 || substr(%1, %3) ELSE %4 END)")
                  .arg(column, chars.join(QStringLiteral(" || ")))
                  .arg(IsbnKeyWidth + 1)
                  .arg(visible);
    }
    for (const QString& cut : isbnCuts())
        sql = QStringLiteral("replace(%1, '%2', '')").arg(sql, cut);
    return sql;
}

QStringList IsbnKeys(const QString& typed)
{
    const QString key = IsbnKey(typed);
    if (std::none_of(key.begin(), key.end(), isDigit))
        return {};
    QStringList keys{key};
    if (key.size() == 13 && IsAllDigits(key) && key.startsWith(QStringLiteral("978")))
        keys << IsbnKey(Isbn13To10(key));
    else if (key.size() == 10 && IsAllDigits(key.left(9)) && (isDigit(key[9]) || key[9] == u'X'))
        keys << Isbn10To13(key);
    return keys;
}

QString IsbnMatchSql(const TDbDialect& d, const QString& column)
{
    return IsbnKeyColumn(d, column) + QStringLiteral(" IN (?, ?)");
}

QVariantList IsbnMatchValues(const QString& typed)
{
    const QStringList keys = IsbnKeys(typed);
    if (keys.isEmpty())
        return {};
    return {keys.first(), keys.last()};
}

TSqlCondition IsbnMatch(const TDbDialect& d, const QString& column, const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return {};
    const QVariantList values = IsbnMatchValues(typed);
    if (values.isEmpty())
        return TSqlCondition(QStringLiteral("1 = 0"));
    return TSqlCondition(IsbnMatchSql(d, column), values);
}
