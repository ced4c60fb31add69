/*
 * String helpers: checks for ASCII digits, weekday characters, and the py, wbh and wb codes of a
 * text read from the IME table file. The ISBN routines convert between the 10- and 13-digit forms,
 * add and strip hyphens, and build an SQL condition that matches a column against both forms of
 * what was typed. The table path lives in one function-local static, which tests may override.
 */
#include "uPubRoutines.h"

#include "uImeTable.h"
#include "uSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Only ASCII 0 to 9, unlike QChar::isDigit, which also accepts digits of other scripts.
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
    // An empty string returns true.
    for (const QChar c : s)
        if (!isDigit(c))
            return false;
    return true;
}

void GetWeekChar(int day, QString& s)
{
    static const char16_t* const names[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    // A day outside 0 to 6 leaves s unchanged; 0 gives 日.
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
    // Each code is cut to SearchCodeWidth, so it fits the search columns.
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
    // Takes the nine characters after the three-character prefix, weighted 10 down to 2. For
    // 9780306406157 the sum is 130, 130 mod 11 = 9, and (11 − 9) mod 11 = 2, giving 0306406152. A
    // check of 10 is written x.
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
    // 978 plus the first nine characters, weighted 1 and 3 alternately. For 0306406152 this gives
    // 27 + 3×22 = 93, and (10 − 3) mod 10 = 7, giving 9780306406157.
    for (int i = 0; i < 12; ++i) {
        const QChar c = t[i];
        if (!isDigit(c))
            return {};
        (i % 2 == 0 ? odd : even) += c.digitValue();
    }
    const int check = (10 - (odd + 3 * even) % 10) % 10;
    return t + QString::number(check);
}

// Groups of 3, 1, 4, 4 and 1 characters; shorter input yields empty groups that are still joined
// with hyphens.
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

QString IsbnKeyColumn(const QString& column)
{
    // Upper-cased and without hyphens, so stored values compare equal to the keys IsbnKeys builds.
    return QStringLiteral("upper(replace(%1, '-', ''))").arg(column);
}

QStringList IsbnKeys(const QString& typed)
{
    // Strips a leading ISBN or ISSN label with any spaces or colon, then hyphens and spaces, and
    // upper-cases the rest. "ISBN 978-0-306-40615-7" gives the keys 9780306406157 and 0306406152.
    static const QRegularExpression label(QStringLiteral("^IS[BS]N[\\s:：]*"), QRegularExpression::CaseInsensitiveOption);
    QString key = typed.trimmed();
    key.remove(label);
    key.remove(u'-');
    key.remove(u' ');
    key = key.toUpper();
    if (key.isEmpty())
        return {};
    QStringList keys{key};
    // Only a 978 thirteen-digit key or a ten-character key with X or a digit last gains its other
    // form; any other key stays alone.
    if (key.size() == 13 && IsAllDigits(key) && key.startsWith(QStringLiteral("978")))
        keys << Isbn13To10(key).toUpper();
    else if (key.size() == 10 && IsAllDigits(key.left(9)) && (isDigit(key[9]) || key[9] == u'X'))
        keys << Isbn10To13(key);
    return keys;
}

QString IsbnMatchSql(const QString& column)
{
    return IsbnKeyColumn(column) + QStringLiteral(" IN (?, ?)");
}

QVariantList IsbnMatchValues(const QString& typed)
{
    const QStringList keys = IsbnKeys(typed);
    if (keys.isEmpty())
        return {QString(), QString()};
    // With a single key, first and last are the same, so both placeholders get it. Empty input
    // fills both with empty strings.
    return {keys.first(), keys.last()};
}

TSqlCondition IsbnMatch(const QString& column, const QString& typed)
{
    const QVariantList values = IsbnMatchValues(typed);
    // An empty first value means nothing usable was typed, and a default-constructed condition is
    // returned.
    if (values.first().toString().isEmpty())
        return {};
    return TSqlCondition(IsbnMatchSql(column), values);
}
