#pragma once

// The texts typed into search boxes. Every text column of the library has a width the schema
// checks, so a text longer than each column a box looks it up in can be in none of them: the box
// refuses it in the program's words before any statement runs, and the window stays as it was.
// The rules of each search name the columns of their boxes; the windows say the refusal. An
// editor's box whose text is saved into such a column is refused the same way before the save.

#include <QList>
#include <QString>
#include <QStringList>

class TSearchText {
public:
    // One box of a search: its text and the columns of `table` it is looked up in. A box that
    // names no column (a memo, or a number looked up however it is written around it, such as an
    // ISBN) takes FreeTextLimit.
    struct TBox {
        QString text;
        QString table;
        QStringList columns;
    };

    // The most characters a text looked up in `columns` of `table` may have: the widest of their
    // widths in the schema; FreeTextLimit when one of them has none (a memo) or none is named.
    static int Limit(const QString& table, const QStringList& columns);
    // "输入的<caption>超过N个字符！"; a box without a caption is "查询内容".
    static QString TooLongMessage(const QString& caption, int limit);

    // A search refused: which of its boxes (their index in the order given) is too long, and
    // the most characters that box may have. A window names the box by its caption in the
    // message and puts the focus back into it.
    struct TRefusal {
        int box = -1;     // -1: nothing refused
        int limit = 0;
        explicit operator bool() const { return box >= 0; }
        QString Message(const QString& caption) const { return TooLongMessage(caption, limit); }
    };
    // The first box whose text, trimmed, has more characters than its limit; nothing refused
    // when every box may be searched.
    static TRefusal Refusal(const QList<TBox>& boxes);
    static TRefusal Refusal(const QString& text, const QString& table, const QStringList& columns);
    // "输入的<caption>超过N个字符！": the refusal of an editor's box captioned `caption` whose
    // text, trimmed, has more characters than `column` of `table` takes (its width in the
    // schema); empty when it fits, and for a column without a width (a memo, a number).
    static QString EntryRefusal(const QString& caption, const QString& text, const QString& table,
                                const QString& column);
    // The most characters `column` of `table` takes, as the schema declares it; 0 for a column
    // without a width (a memo, a number) and for one the schema does not have.
    static int Width(const QString& table, const QString& column);

    // The most characters a text without a width is searched for with: far beyond a note typed
    // to be found, and short enough for SQLite's LIKE patterns (at most 50,000 bytes) with every
    // character escaped.
    static constexpr int FreeTextLimit = 4000;
};
