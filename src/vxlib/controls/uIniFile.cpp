/*
 * Keeps an INI file as a list of its lines, each tagged with its section and, for key lines, its
 * trimmed key and value. Writing a value therefore rewrites or inserts one line and leaves every
 * other line as it was read. load decodes the bytes and hands the text to loadFromText, which
 * builds the list. value and setValue locate lines through find, and save writes the list back in
 * the encoding load settled on.
 */
#include "uIniFile.h"

#include "uSaveFile.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}
} // namespace

bool TIniFile::load(const QString& path)
{
    m_lines.clear();
    m_gb18030 = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    // A UTF-8 byte-order mark is dropped so it cannot cling to the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence sends the whole file through GB18030, or through Latin-1 where no
    // GB18030 codec exists; the flag makes save encode with GB18030.
    if (utf8.hasError()) {
        QStringDecoder gb("GB18030");
        text = gb.isValid() ? gb.decode(bytes) : QString::fromLatin1(bytes);
        m_gb18030 = true;
    }
    loadFromText(text);
    return true;
}

void TIniFile::loadFromText(const QString& text)
{
    m_lines.clear();
    QString section;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        // Text ending in a newline splits into a last empty piece, which is not a line, so "a\r\n"
        // gives one line and toText writes it back unchanged.
        if (i == lines.size() - 1 && raw.isEmpty())
            break;
        Line line;
        line.raw = raw;
        const QString t = raw.trimmed();
        // A header line belongs to its own section, so a section that holds only its header still
        // counts for hasSection and for where setValue inserts.
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            section = t.mid(1, t.size() - 2).trimmed();
        } else if (!t.isEmpty() && !t.startsWith(u';') && !t.startsWith(u'#')) {
            const qsizetype eq = t.indexOf(u'=');
            // eq > 0 requires a key before the sign: "=x" stays a plain line with no key.
            if (eq > 0) {
                line.key = t.left(eq).trimmed();
                line.value = t.mid(eq + 1).trimmed();
            }
        }
        line.section = section;
        m_lines.push_back(line);
    }
}

QString TIniFile::toText() const
{
    QString out;
    for (const Line& l : m_lines)
        out += l.raw + QStringLiteral("\r\n");
    return out;
}

bool TIniFile::save(const QString& path, TSaveError* error) const
{
    const QString text = toText();
    QByteArray bytes;
    if (m_gb18030) {
        QStringEncoder gb("GB18030");
        bytes = gb.encode(text);
    } else {
        bytes = text.toUtf8();
    }
    return SaveFileData(path, bytes, error);
}

int TIniFile::find(const QString& section, const QString& key) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        // Only key lines count, and the first match wins, so the later lines of a duplicated key
        // are never read or rewritten.
        if (!l.key.isEmpty() && sameName(l.section, section) && sameName(l.key, key))
            return int(i);
    }
    return -1;
}

bool TIniFile::hasSection(const QString& section) const
{
    for (const Line& l : m_lines)
        if (sameName(l.section, section))
            return true;
    return false;
}

bool TIniFile::hasKey(const QString& section, const QString& key) const
{
    return find(section, key) >= 0;
}

QString TIniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int i = find(section, key);
    return i < 0 ? defaultValue : m_lines[i].value;
}

void TIniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString raw = key + u'=' + value;
    const int i = find(section, key);
    if (i >= 0) {
        m_lines[i].raw = raw;
        m_lines[i].value = value;
        return;
    }
    Line line{section, key, raw, value};
    // After the section's last line, or a new section at the end.
    qsizetype last = -1;
    for (qsizetype k = 0; k < m_lines.size(); ++k)
        if (sameName(m_lines[k].section, section))
            last = k;
    if (last < 0) {
        m_lines.push_back(Line{section, {}, u'[' + section + u']', {}});
        m_lines.push_back(line);
        return;
    }
    // Keep trailing blank lines of the section after the new key.
    while (last > 0 && m_lines[last].raw.trimmed().isEmpty() && sameName(m_lines[last - 1].section, section))
        --last;
    m_lines.insert(last + 1, line);
}

QString ReadIniValue(const QString& path, const QString& section, const QString& key, const QString& defaultValue)
{
    TIniFile ini;
    if (!ini.load(path))
        return defaultValue;
    return ini.value(section, key, defaultValue);
}

bool WriteIniString(const QString& path, const QString& section, const QString& key, const QString& value,
                    TSaveError* error)
{
    TIniFile ini;
    // A failed load leaves the object empty, so a missing file is created holding just this
    // section and key.
    ini.load(path);
    ini.setValue(section, key, value);
    return ini.save(path, error);
}
