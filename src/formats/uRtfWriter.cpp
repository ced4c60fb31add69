#include "uRtfWriter.h"

#include "uSaveFile.h"
#include "uVXDocument.h"

#include <QStringEncoder>

namespace {
// Twips of the text width of an A4 page with the word processors' default margins.
constexpr int TextWidthTwips = 9000;
constexpr int MinColumnTwips = 400;

void appendHex(QByteArray& out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
}

void appendUnicode(QByteArray& out, char16_t unit)
{
    out += "\\u";
    out += QByteArray::number(int(qint16(unit)));
    out += '?';
}
} // namespace

QByteArray RtfText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    // GB18030 agrees with code page 936 on every one- and two-byte character; what needs four
    // bytes there is outside code page 936.
    QStringEncoder gb("GB18030");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u < 0x80) {
            switch (u) {
            case u'\\': out += "\\\\"; break;
            case u'{': out += "\\{"; break;
            case u'}': out += "\\}"; break;
            case u'\t': out += "\\tab "; break;
            case u'\n': out += "\\line "; break;
            default:
                if (u >= 0x20 && u != 0x7f)
                    out += char(u);
                break;
            }
            continue;
        }
        if (u == 0x20ac) {   // the euro sign has a byte of its own in code page 936
            appendHex(out, 0x80);
            continue;
        }
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString one = pair ? text.mid(i, 2) : QString(c);
        const QByteArray bytes = gb.encode(one);
        if (!pair && !gb.hasError() && bytes.size() == 2) {
            appendHex(out, uchar(bytes.at(0)));
            appendHex(out, uchar(bytes.at(1)));
        } else {
            for (const QChar unit : one)
                appendUnicode(out, unit.unicode());
        }
        gb.resetState();
        if (pair)
            ++i;
    }
    return out;
}

QByteArray RtfHeader(int fontHalfPoints, const QByteArray& moreTables)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 ";
    out += RtfText(QStringLiteral("宋体"));
    out += ";}}";
    out += moreTables;
    out += "\n\\f0\\fs";
    out += QByteArray::number(fontHalfPoints);
    out += '\n';
    return out;
}

namespace {
void appendParagraph(QByteArray& out, const QString& text)
{
    out += "\\pard\\plain\\f0 ";
    out += RtfText(text);
    out += "\\par\n";
}

void appendTable(QByteArray& out, const TVXDocBlock& table)
{
    const int columns = std::max(1, table.columns);
    const int width = std::max(MinColumnTwips, TextWidthTwips / columns);
    QByteArray rowHead = "\\trowd\\trgaph108\\trleft0";
    for (int c = 1; c <= columns; ++c) {
        rowHead += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                   "\\clbrdrr\\brdrs\\brdrw10\\cellx";
        rowHead += QByteArray::number(width * c);
    }
    rowHead += '\n';
    for (const QStringList& row : table.rows) {
        out += rowHead;
        for (int c = 0; c < columns; ++c) {
            out += "\\pard\\plain\\intbl\\f0 ";
            out += RtfText(row.value(c));
            out += "\\cell\n";
        }
        out += "\\row\n";
    }
    out += "\\pard\n";
}
} // namespace

bool WriteRtfDocument(const TVXDocument& document, const QString& fileName, QString* cause)
{
    QByteArray out = RtfHeader();
    for (const TVXDocBlock& block : document.Blocks()) {
        if (block.kind == TVXDocBlock::Table)
            appendTable(out, block);
        else
            appendParagraph(out, block.text);
    }
    out += "}\n";
    TSaveError error;
    // A document of the library's rows (readers, loans) is its owner's only.
    if (!SaveFileData(fileName, out, &error, TFileAccess::OwnerOnly)) {
        if (cause)
            *cause = error.cause;
        return false;
    }
    return true;
}
