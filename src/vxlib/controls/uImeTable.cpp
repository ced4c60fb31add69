/*
 * Reads the character code table into a hash from character to its three code letters, and turns
 * texts into their pinyin, stroke and wubi code strings. loadFromBytes splits the bytes into lines
 * itself, decodes each line's first two bytes as one GB18030 character and takes the letters at
 * fixed byte positions; load and cached only get the bytes to it. cached keeps a single table, for
 * the last path asked, behind a mutex and shares it through a shared_ptr, so asking for another
 * path replaces it.
 */
#include "uImeTable.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace {
// The letter at a 1-based byte position of a line; zero when the line is too short or the
// position holds a blank or anything but a printable ASCII character.
char letterAt(QByteArrayView line, int pos)
{
    // Positions count from 1, so reading position 37 needs a line of at least 37 bytes.
    if (line.size() < pos)
        return 0;
    const auto b = static_cast<unsigned char>(line[pos - 1]);
    // Blanks, control bytes and bytes from 0x7F up give 0, which lookup treats as no letter.
    return b > 0x20 && b < 0x7F ? static_cast<char>(b) : 0;
}

// True for the two bytes of a double-byte GBK character.
bool isDoubleByte(unsigned char lead, unsigned char trail)
{
    // A lead byte of 0x80 or 0xFF, or a trail byte of 0x7F, is not a GBK pair, so such lines are
    // skipped without decoding.
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}
} // namespace

bool TImeTable::load(const QString& path)
{
    // Cleared before opening, so a failed load leaves an empty table.
    m_codes.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    loadFromBytes(f.readAll());
    return true;
}

void TImeTable::loadFromBytes(const QByteArray& bytes)
{
    m_codes.clear();
    QStringDecoder gbk("GB18030");
    // Lines end with CR LF, LF or CR.
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView line(bytes.constData() + start, end - start);
        start = end;
        // Example: in "AB\r\nCD" the first line ends at '\r' and start moves 2 bytes past CR LF. A
        // lone '\r' or '\n' moves 1, so "\n\n" yields an empty line that the size check skips.
        if (start < n)
            start += bytes[start] == '\r' && start + 1 < n && bytes[start + 1] == '\n' ? 2 : 1;

        if (line.size() < 2)
            continue;
        const auto lead = static_cast<unsigned char>(line[0]);
        const auto trail = static_cast<unsigned char>(line[1]);
        if (!isDoubleByte(lead, trail))
            continue;
        const QString ch = gbk.decode(line.first(2));
        // A pair that does not decode to exactly one UTF-16 unit is skipped, so every key fits in
        // 16 bits.
        if (ch.size() != 1 || ch[0] == QChar::ReplacementCharacter)
            continue;
        const char32_t key = ch[0].unicode();
        // A later line for a character already read is ignored: the first line counts.
        if (m_codes.contains(key))
            continue;
        m_codes.insert(key, TImeCodes{letterAt(line, kPyPos), letterAt(line, kWbhPos), letterAt(line, kWbPos)});
    }
}

std::optional<TImeCodes> TImeTable::codesOf(char32_t ch) const
{
    const auto it = m_codes.constFind(ch);
    if (it == m_codes.constEnd())
        return std::nullopt;
    return *it;
}

void TImeTable::lookup(const QString& text, QString& py, QString& wbh, QString& wb) const
{
    py.clear();
    wbh.clear();
    wb.clear();
    // toUcs4 gives one code point per character, so a character outside the 16-bit range finds no
    // entry and adds nothing.
    for (const char32_t ch : text.toUcs4()) {
        const auto codes = codesOf(ch);
        if (!codes)
            continue;
        if (codes->py)
            py += QLatin1Char(codes->py);
        if (codes->wbh)
            wbh += QLatin1Char(codes->wbh);
        if (codes->wb)
            wb += QLatin1Char(codes->wb);
    }
}

std::shared_ptr<const TImeTable> TImeTable::cached(const QString& path)
{
    struct Entry {
        QString path;
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        std::shared_ptr<const TImeTable> table;
    };
    static QMutex mutex;
    static Entry entry;

    const QFileInfo fi(path);
    const bool exists = fi.exists();
    const qint64 size = exists ? fi.size() : -1;
    const QDateTime modified = exists ? fi.lastModified() : QDateTime();

    const QMutexLocker lock(&mutex);
    // The table is reused only while the path, existence, size and modification time all match. A
    // missing file is also cached, as an empty table, until the file appears.
    if (entry.table && entry.path == path && entry.exists == exists && entry.size == size
        && entry.modified == modified)
        return entry.table;
    auto table = std::make_shared<TImeTable>();
    // load's result is not checked: a file that exists but cannot be opened is kept as an empty
    // table until its size or time changes.
    if (exists)
        table->load(path);
    entry = Entry{path, exists, size, modified, table};
    return table;
}
