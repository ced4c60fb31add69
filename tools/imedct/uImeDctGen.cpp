/*
 * Reads the first code letter of each single character from three Rime dictionary files and lays
 * the letters out as fixed-width GBK records. ReadRimeInitials reads one file's YAML header for
 * the column order. For each character it then keeps the code with the highest weight, breaking
 * ties by the caller's TRimeTie. BuildImeDct calls it for wubi, stroke and pinyin in that order
 * and stops at the first failure. It merges the characters that encode to two GBK bytes into one
 * byte-ordered map and writes one line per character, with each dictionary's letter at its fixed
 * column.
 */
#include "uImeDctGen.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>

namespace {
// Positions are 1-based byte columns, so a letter goes at index position minus one: wubi at index
// 6, stroke at 12 and pinyin at 36, the last byte of a 37-byte line.
constexpr int kLineLength = 37;
constexpr int kWbPos = 7;
constexpr int kWbhPos = 13;
constexpr int kPyPos = 37;

struct Choice {
    char letter = 0;
    double weight = 0;
};

// The value is taken by copy so it can be trimmed; a trailing percent sign is dropped, so "12.5%"
// gives 12.5, and empty or non-numeric text gives 0.
double parseWeight(QString w)
{
    w = w.trimmed();
    if (w.endsWith(u'%'))
        w.chop(1);
    bool ok = false;
    const double v = w.toDouble(&ok);
    return ok ? v : 0;
}
} // namespace

TImeDctSources TImeDctSources::inFolder(const QString& dir)
{
    const QDir d(dir);
    return {d.filePath(QStringLiteral("wubi86.dict.yaml")), d.filePath(QStringLiteral("stroke.dict.yaml")),
            d.filePath(QStringLiteral("pinyin_simp.dict.yaml"))};
}

bool ReadRimeInitials(const QString& path, const QByteArray& letters, TRimeTie tie,
                      QHash<char32_t, char>* initials, QString* error)
{
    // Cleared first, so a failed read leaves no entries from an earlier call.
    initials->clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');

    // The YAML header ends with "..."; it may name the columns of the entries.
    QStringList columns{QStringLiteral("text"), QStringLiteral("code"), QStringLiteral("weight")};
    qsizetype i = 0;
    bool inColumns = false;
    QStringList declared;
    // Scans up to the "..." line; inColumns is set only by a "columns:" line and stays on across
    // its "- name" items, so each item under it is collected and any other line ends the list.
    for (; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (t == u"...")
            break;
        if (inColumns && t.startsWith(u'-')) {
            declared << t.mid(1).trimmed();
            continue;
        }
        inColumns = t == u"columns:";
    }
    // Without a "..." line the whole file counts as header and there is no body.
    if (i == lines.size()) {
        *error = QStringLiteral("%1 has no dictionary entries").arg(path);
        return false;
    }
    if (!declared.isEmpty())
        columns = declared;
    const qsizetype textCol = columns.indexOf(QStringLiteral("text"));
    const qsizetype codeCol = columns.indexOf(QStringLiteral("code"));
    // The weight column is optional: without it every code weighs 0 and only the tie rule picks.
    const qsizetype weightCol = columns.indexOf(QStringLiteral("weight"));
    if (textCol < 0 || codeCol < 0) {
        *error = QStringLiteral("%1 has no text or code column").arg(path);
        return false;
    }

    QHash<char32_t, Choice> best;
    // Entries start on the line after "..."; blank lines, comment lines and the CR of CR LF
    // endings are skipped.
    for (++i; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        // A line with too few tab-separated fields to hold both the text and the code is skipped.
        if (fields.size() <= std::max(textCol, codeCol))
            continue;
        const QList<uint> text = fields[textCol].toUcs4();
        const QString code = fields[codeCol].trimmed().toLower();
        // The text must be exactly one code point (toUcs4 joins a surrogate pair). The lowercased
        // code must start with an ASCII letter from letters, so a code starting "A" counts as 'a'.
        if (text.size() != 1 || code.isEmpty() || code[0].unicode() > 0x7F
            || !letters.contains(static_cast<char>(code[0].unicode())))
            continue;
        const Choice c{static_cast<char>(code[0].unicode()),
                       weightCol >= 0 && weightCol < fields.size() ? parseWeight(fields[weightCol]) : 0};
        // A strictly higher weight replaces the kept code; for equal weights, say 0 and 0, the
        // later line wins only with TRimeTie::Last.
        const auto it = best.find(text[0]);
        if (it == best.end())
            best.insert(text[0], c);
        else if (c.weight > it->weight || (c.weight == it->weight && tie == TRimeTie::Last))
            *it = c;
    }
    for (auto it = best.cbegin(); it != best.cend(); ++it)
        initials->insert(it.key(), it->letter);
    return true;
}

bool BuildImeDct(const TImeDctSources& sources, QByteArray* table, int* lineCount, QString* error)
{
    table->clear();
    *lineCount = 0;
    // The three reads run in order and the first failure returns with its error, leaving table
    // empty and lineCount 0.
    QHash<char32_t, char> wubi, stroke, pinyin;
    // z is the wubi wildcard key, never the first root of a character.
    if (!ReadRimeInitials(sources.wubi, "abcdefghijklmnopqrstuvwxy", TRimeTie::First, &wubi, error)
        || !ReadRimeInitials(sources.stroke, "hspnz", TRimeTie::Last, &stroke, error)
        || !ReadRimeInitials(sources.pinyin, "abcdefghijklmnopqrstuvwxyz", TRimeTie::First, &pinyin, error))
        return false;

    // Every known character that GBK writes in two bytes, in GBK order.
    QStringEncoder gbk("GB18030");
    // Keyed by the GBK bytes, so iteration follows byte order and a character found in several
    // dictionaries gets one line.
    QMap<QByteArray, char32_t> chars;
    for (const QHash<char32_t, char>* dict : {&wubi, &stroke, &pinyin}) {
        for (auto it = dict->cbegin(); it != dict->cend(); ++it) {
            const char32_t ch = it.key();
            const QByteArray bytes = gbk.encode(QString::fromUcs4(&ch, 1));
            // Only two-byte codes with a lead byte of 0x81 or more are kept; single-byte and
            // four-byte GB18030 codes are dropped.
            if (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) >= 0x81)
                chars.insert(bytes, ch);
        }
    }

    for (auto it = chars.cbegin(); it != chars.cend(); ++it) {
        // A line starts as 37 blanks, and value(..., ' ') also gives a blank, so a dictionary
        // without the character leaves its column blank.
        QByteArray line(kLineLength, ' ');
        line[0] = it.key()[0];
        line[1] = it.key()[1];
        line[kWbPos - 1] = wubi.value(it.value(), ' ');
        line[kWbhPos - 1] = stroke.value(it.value(), ' ');
        line[kPyPos - 1] = pinyin.value(it.value(), ' ');
        // With CR LF each record takes 39 bytes of the table; lineCount counts records.
        table->append(line).append("\r\n");
        ++*lineCount;
    }
    return true;
}
