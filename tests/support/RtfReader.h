/*
 * Reads RTF bytes character by character, tracking group depth, and routes plain text into a
 * current sink. That sink is the running text, or the font or colour table while inside their
 * group. Bytes from \'hh escapes are held in pending and decoded as GBK only when other text or a
 * control word comes, so that multi-byte characters decode together. Control words end paragraphs,
 * cells and rows, note \cf numbers, \page positions and the code page, and add tabs and line
 * breaks.
 */
#pragma once

// A tiny RTF reader for tests: enough of RTF to read back what the program writes (\'hh in code
// page 936, \uN, paragraphs, table cells and rows, colour references and page breaks).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cctype>

struct TRtfRead {
    QString fontTable;
    QStringList paragraphs;
    QList<QStringList> rows;
    QString colourTable;
    QList<int> colours;        // the \cf numbers, in order
    QList<int> pageBreakRows;  // the rows read when each \page came
    bool codePage936 = false;
};

inline TRtfRead ReadRtf(const QByteArray& rtf)
{
    TRtfRead r;
    QString text;
    QStringList cells;
    QByteArray pending;
    int depth = 0;
    // The depth of the group whose table is being read, or -1 when none; the closing brace at that
    // depth hands text back to the running text.
    int fontDepth = -1;
    QString* sink = &text;
    auto flush = [&] {
        if (!pending.isEmpty())
            sink->append(QStringDecoder("GBK").decode(pending));
        pending.clear();
    };
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (c == '{') {
            flush();
            ++depth;
        } else if (c == '}') {
            flush();
            if (depth == fontDepth) {
                fontDepth = -1;
                sink = &text;
            }
            --depth;
        } else if (c == '\r' || c == '\n') {
        } else if (c != '\\') {
            flush();
            sink->append(QLatin1Char(c));
        } else {
            const char n = rtf.at(++i);
            if (n == '\\' || n == '{' || n == '}') {
                flush();
                sink->append(QLatin1Char(n));
            } else if (n == '\'') {
                // Two hex digits give one byte, which is kept undecoded until the next flush.
                pending += char(rtf.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
            } else {
                // A control word is letters, an optional minus sign and digits, then one optional
                // space that belongs to the word. Example: "\cf2 x" gives word "cf" and number 2,
                // consumes the space, and sets i so the loop's ++i lands on 'x'.
                qsizetype j = i;
                while (j < rtf.size() && std::isalpha(uchar(rtf.at(j))))
                    ++j;
                const QByteArray word = rtf.mid(i, j - i);
                qsizetype k = j;
                if (k < rtf.size() && rtf.at(k) == '-')
                    ++k;
                while (k < rtf.size() && std::isdigit(uchar(rtf.at(k))))
                    ++k;
                const int number = rtf.mid(j, k - j).toInt();
                if (k < rtf.size() && rtf.at(k) == ' ')
                    ++k;
                i = k - 1;
                if (word != "u")
                    flush();
                if (word == "u") {
                    flush();
                    sink->append(QChar(char16_t(number < 0 ? number + 65536 : number)));
                    ++i;   // the one fallback character
                } else if (word == "fonttbl") {
                    fontDepth = depth;
                    sink = &r.fontTable;
                } else if (word == "colortbl") {
                    // The colour table reuses the same group marker as the font table.
                    fontDepth = depth;
                    sink = &r.colourTable;
                } else if (word == "cf") {
                    r.colours.append(number);
                } else if (word == "page") {
                    // Stores how many rows were complete when the break came.
                    r.pageBreakRows.append(int(r.rows.size()));
                } else if (word == "ansicpg") {
                    r.codePage936 = number == 936;
                } else if (word == "par") {
                    // Paragraph text and cell text share one buffer: \par moves it to paragraphs,
                    // \cell to the cells of the current row, and \row moves those cells to rows.
                    r.paragraphs.append(text);
                    text.clear();
                } else if (word == "cell") {
                    cells.append(text);
                    text.clear();
                } else if (word == "row") {
                    r.rows.append(cells);
                    cells.clear();
                } else if (word == "tab") {
                    sink->append(u'\t');
                } else if (word == "line") {
                    sink->append(u'\n');
                }
            }
        }
    }
    return r;
}
