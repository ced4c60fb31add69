#include "uRtfWriter.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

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
// Pieces in which the kept document is buffered and copied.
constexpr qsizetype ChunkSize = 64 * 1024;
} // namespace

// The document kept between writings, in a file of the temporary folder that has no name:
// written at its end, read from its start. Its length counts only what a writing that succeeded
// kept; what a failed one wrote past it is written over by the next.
class TRtfDocument::TKeptText {
public:
    TKeptText() = default;
    TKeptText(const TKeptText&) = delete;
    TKeptText& operator=(const TKeptText&) = delete;
    ~TKeptText()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // False with the cause when the file cannot be made. The file has no name in the folder
    // (made without one where the file system can, else its name removed at once): nothing is
    // left of it however the program ends, killed in the middle of a writing too, and no other
    // program comes upon it. Readable by its owner only.
    bool open(QString* cause)
    {
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            // A file system without files that have no name.
            QByteArray name = folder + "/zerdo-word-XXXXXX";
            m_fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (m_fd >= 0)
                (void)::unlink(name.constData());
        }
        if (m_fd < 0) {
            *cause = this->cause(errno);
            return false;
        }
        return true;
    }
    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const { return m_size; }
    // Starts again from the end of what was kept.
    void rewind()
    {
        m_end = m_size;
        m_buffer.clear();
        // Gives the disk back what a failed writing left past the end; the length alone counts.
        (void)::ftruncate(m_fd, off_t(m_size));
    }
    // False with the cause once a write failed.
    bool append(const QByteArray& bytes, QString* cause)
    {
        m_buffer += bytes;
        return m_buffer.size() < ChunkSize || flush(cause);
    }
    bool flush(QString* cause)
    {
        for (qsizetype done = 0; done < m_buffer.size();) {
            const ssize_t n = ::pwrite(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done), off_t(m_end));
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                if (n < 0 && error == EINTR)
                    continue;
                *cause = this->cause(error);
                return false;
            }
            done += n;
            m_end += n;
        }
        m_buffer.clear();
        return true;
    }
    // What a writing that succeeded wrote is kept.
    void keep() { m_size = m_end; }
    // Writes the text kept into `to`, a piece at a time; false with the cause when it cannot be
    // read.
    bool copyTo(TSaveFile& to, QString* cause)
    {
        QByteArray piece(ChunkSize, Qt::Uninitialized);
        for (qint64 at = 0; at < m_size;) {
            const ssize_t n = ::pread(m_fd, piece.data(), size_t(std::min<qint64>(ChunkSize, m_size - at)), off_t(at));
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                *cause = FileErrorCause(n < 0 ? errno : 0, TFileDeed::Read) + tempFolder();
                return false;
            }
            if (to.write(piece.constData(), n) != n) {
                *cause = to.error().cause;
                return false;
            }
            at += n;
        }
        return true;
    }

private:
    QString tempFolder() const { return u"（临时文件夹 "_s + QDir::toNativeSeparators(QDir::tempPath()) + u"）"_s; }
    QString cause(int error) const { return FileErrorCause(error) + tempFolder(); }

    int m_fd = -1;
    qint64 m_size = 0;   // what was kept
    qint64 m_end = 0;    // where the writing under way writes
    QByteArray m_buffer;
};

TRtfDocument::TRtfDocument() : m_kept(std::make_unique<TKeptText>()) {}

TRtfDocument::~TRtfDocument() = default;

bool TRtfDocument::Open(const QString& fileName, QString* cause)
{
    Cancel();
    QString why;
    // The cause taken by value: Cancel clears the writing that holds it.
    auto refuse = [&](QString text) {
        Cancel();
        if (cause)
            *cause = text;
        return false;
    };
    if (!m_kept->isOpen() && !m_kept->open(&why))
        return refuse(why);
    m_kept->rewind();
    // A document of the library's rows (readers, loans) is its owner's only.
    m_file = std::make_unique<TSaveFile>(fileName, TFileAccess::OwnerOnly);
    if (!m_file->open())
        return refuse(m_file->error().cause);
    m_columns = m_keptColumns;
    m_cause.clear();
    if (m_kept->size() == 0)
        write(RtfHeader());
    else if (!m_kept->copyTo(*m_file, &why))
        return refuse(why);
    return m_cause.isEmpty() || refuse(m_cause);
}

void TRtfDocument::write(const QByteArray& bytes)
{
    if (!m_cause.isEmpty() || !m_file)
        return;
    QString why;
    if (m_file->write(bytes) != bytes.size())
        fail(m_file->error().cause);
    else if (!m_kept->append(bytes, &why))
        fail(why);
}

bool TRtfDocument::fail(const QString& cause)
{
    if (m_cause.isEmpty())
        m_cause = cause.isEmpty() ? FileErrorCause(0) : cause;
    return false;
}

// A table ends where something else follows it: a paragraph, a table of other columns, the
// file's end.
void TRtfDocument::endTable()
{
    if (m_columns < 0)
        return;
    write("\\pard\n");
    m_columns = -1;
}

bool TRtfDocument::AddParagraph(const QString& text)
{
    endTable();
    write("\\pard\\plain\\f0 " + RtfText(text) + "\\par\n");
    return m_file && m_cause.isEmpty();
}

bool TRtfDocument::AddTableRow(const QStringList& cells)
{
    if (m_columns != int(cells.size()))
        endTable();
    // A table with no cells still has one, empty.
    const int columns = std::max(1, int(cells.size()));
    if (m_columns < 0 || m_rowHead.isEmpty()) {
        const int width = std::max(MinColumnTwips, TextWidthTwips / columns);
        m_rowHead = "\\trowd\\trgaph108\\trleft0";
        for (int c = 1; c <= columns; ++c) {
            m_rowHead += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                         "\\clbrdrr\\brdrs\\brdrw10\\cellx";
            m_rowHead += QByteArray::number(width * c);
        }
        m_rowHead += '\n';
        m_columns = int(cells.size());
    }
    QByteArray row = m_rowHead;
    for (int c = 0; c < columns; ++c) {
        row += "\\pard\\plain\\intbl\\f0 ";
        row += RtfText(cells.value(c));
        row += "\\cell\n";
    }
    row += "\\row\n";
    write(row);
    return m_file && m_cause.isEmpty();
}

bool TRtfDocument::Commit(QString* cause)
{
    // The cause taken by value: Cancel clears the writing that holds it.
    auto refuse = [&](QString text) {
        Cancel();
        if (cause)
            *cause = text;
        return false;
    };
    if (!m_file)
        return refuse(FileErrorCause(0));
    // The file's end closes a table that ends the document; the document kept goes on without it,
    // so that rows of the next writing can join that table.
    QByteArray end = m_columns >= 0 ? QByteArray("\\pard\n") : QByteArray();
    end += "}\n";
    if (m_cause.isEmpty() && m_file->write(end) != end.size())
        fail(m_file->error().cause);
    QString why;
    if (m_cause.isEmpty() && !m_file->finish())
        fail(m_file->error().cause);
    if (m_cause.isEmpty() && !m_kept->flush(&why))
        fail(why);
    if (m_cause.isEmpty() && !m_file->commit())
        fail(m_file->error().cause);
    if (!m_cause.isEmpty())
        return refuse(m_cause);
    m_file.reset();
    m_kept->keep();
    m_keptColumns = m_columns;
    return true;
}

void TRtfDocument::Cancel()
{
    if (m_file) {
        m_file->cancel();
        m_file.reset();
    }
    m_columns = m_keptColumns;
    m_rowHead.clear();
    m_cause.clear();
    if (m_kept && m_kept->isOpen())
        m_kept->rewind();
}
