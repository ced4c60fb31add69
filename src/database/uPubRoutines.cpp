#include "uPubRoutines.h"

#include "uImeTable.h"
#include "uSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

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

const QStringList& IsbnKeyNoise()
{
    static const QStringList noise{QStringLiteral(" "),      QStringLiteral("\t"), QStringLiteral("\r"), QStringLiteral("\n"),
                                   QStringLiteral("\u00a0"), QStringLiteral("\u3000"), QStringLiteral("-"),  QStringLiteral(":"),
                                   QStringLiteral("\uff1a"), QStringLiteral("ISBN"),   QStringLiteral("ISSN")};
    return noise;
}

QString IsbnKey(const QString& written)
{
    QString key = written;
    for (QChar& c : key)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    for (const QString& n : IsbnKeyNoise())
        key.remove(n);
    return key;
}

QString IsbnKeyColumn(const QString& column)
{
    QString sql = QStringLiteral("upper(%1)").arg(column);
    for (const QString& n : IsbnKeyNoise())
        sql = QStringLiteral("replace(%1, '%2', '')").arg(sql, n);
    return sql;
}

QStringList IsbnKeys(const QString& typed)
{
    const QString key = IsbnKey(typed);
    if (key.isEmpty())
        return {};
    QStringList keys{key};
    if (key.size() == 13 && IsAllDigits(key) && key.startsWith(QStringLiteral("978")))
        keys << IsbnKey(Isbn13To10(key));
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
        return {};
    return {keys.first(), keys.last()};
}

TSqlCondition IsbnMatch(const QString& column, const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return {};
    const QVariantList values = IsbnMatchValues(typed);
    if (values.isEmpty())
        return TSqlCondition(QStringLiteral("1 = 0"));
    return TSqlCondition(IsbnMatchSql(column), values);
}
