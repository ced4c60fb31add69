#pragma once

// The character code table "Ime.DCT": the search-code letters of the Chinese characters.
//
// The file is text in GBK, one line per character. Byte positions of a line, counted from 1:
//   1-2  the character (two GBK bytes)
//   7    its wubi letter          (collected into Wb)
//   13   its stroke letter        (collected into Wbh)
//   37   its pinyin initial       (collected into Py)
// Other positions are not read. A blank at a read position, or a line too short to reach it,
// means no code of that kind. When several lines begin with the same character the first one
// counts.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// The letters of one character; a zero byte where the table has none.
struct TImeCodes {
    char py = 0;
    char wbh = 0;
    char wb = 0;
};

class TImeTable {
public:
    // Byte positions (from 1) of the fields of a line.
    static constexpr int kWbPos = 7;
    static constexpr int kWbhPos = 13;
    static constexpr int kPyPos = 37;

    TImeTable() = default;

    // Reads the table file; false (and an empty table) when it is missing or cannot be read.
    bool load(const QString& path);
    // Reads the table from the file's bytes.
    void loadFromBytes(const QByteArray& bytes);

    qsizetype size() const { return m_codes.size(); }
    bool isEmpty() const { return m_codes.isEmpty(); }

    // The letters of one character, or nothing when no line begins with it.
    std::optional<TImeCodes> codesOf(char32_t ch) const;

    // The search codes of a text, taken one character at a time: every character that has a
    // line adds its pinyin, stroke and wubi letters (a blank position adds nothing); letters,
    // digits, blanks and characters without a line add nothing.
    void lookup(const QString& text, QString& py, QString& wbh, QString& wb) const;

    // The table of a file, read once and kept; read again when the file's size or modification
    // time changes. A missing file gives an empty table.
    static std::shared_ptr<const TImeTable> cached(const QString& path);

private:
    QHash<char32_t, TImeCodes> m_codes;
};
