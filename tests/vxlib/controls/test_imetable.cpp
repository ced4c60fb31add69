// The character code table reader: which characters a table knows, which of their letters it
// gives, and when it reads its file again.

#include "uImeTable.h"

#include "ImeFixture.h"
#include "QtPrinters.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
struct Codes {
    QString py, wbh, wb;
    bool operator==(const Codes&) const = default;
};
void PrintTo(const Codes& c, std::ostream* os)
{
    *os << "py=" << c.py.toStdString() << " wbh=" << c.wbh.toStdString() << " wb=" << c.wb.toStdString();
}

Codes lookup(const TImeTable& table, const QString& text)
{
    Codes c{QStringLiteral("stale"), QStringLiteral("stale"), QStringLiteral("stale")};
    table.lookup(text, c.py, c.wbh, c.wb);
    return c;
}

QByteArray joined(const QList<QByteArray>& lines, const QByteArray& eol = "\r\n")
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + eol;
    return out;
}

// 中 国 语 言 with every code; 文 and 书 are not in the table.
const QList<QByteArray> kBasic = {
    ImeLine(QStringLiteral("中"), 'k', 's', 'z'),
    ImeLine(QStringLiteral("国"), 'l', 's', 'g'),
    ImeLine(QStringLiteral("语"), 'y', 'n', 'y'),
    ImeLine(QStringLiteral("言"), 'y', 'n', 'y'),
};
} // namespace

TEST(ImeTable, WalksTheTextOneCharacterAtATime)
{
    TImeTable table;
    table.loadFromBytes(joined(kBasic));
    ASSERT_EQ(table.size(), 4);
    const struct {
        const char* text;
        Codes expected;
    } cases[] = {
        {"中国语言", {u"zgyy"_s, u"ssnn"_s, u"klyy"_s}},
        {"ABC", {u""_s, u""_s, u""_s}},
        {"", {u""_s, u""_s, u""_s}},
        // A letter, digit or blank before Chinese text shifts nothing.
        {"C语言", {u"yy"_s, u"nn"_s, u"yy"_s}},
        {"语C言 1", {u"yy"_s, u"nn"_s, u"yy"_s}},
        {"1中 国", {u"zg"_s, u"ss"_s, u"kl"_s}},
        // Characters the table does not know add nothing, wherever they stand.
        {"中文书国", {u"zg"_s, u"ss"_s, u"kl"_s}},
        {"\U00020000中", {u"z"_s, u"s"_s, u"k"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookup(table, QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ImeTable, ReadsEachLineAsTheFileLaysItOut)
{
    QByteArray cut = ImeLine(QStringLiteral("书"), 'n', 'z', 's');
    QByteArray oddByte = ImeLine(QStringLiteral("图"), ' ', 's', 't');
    oddByte.replace(6, 2, QByteArray(QStringEncoder("GB18030").encode(QStringLiteral("图"))));  // no letter at byte 7
    const QList<QByteArray> lines = {
        ImeLine(QStringLiteral("中"), 'k', 's', 'z'),
        ImeLine(QStringLiteral("中"), 'x', 'x', 'x'),       // a later line of the same character
        ImeLine(QStringLiteral("国"), 'l', ' ', 'g'),       // no stroke letter
        cut.left(13),                                       // too short for the pinyin initial
        ImeLine(QStringLiteral("言"), 'y', 'n', 'y').left(7), // only the wubi letter
        ImeLine(QStringLiteral("文"), 'y', 'n', 'w').left(2), // the character alone
        oddByte,
        QByteArray("AB    q     q                       q"), // single-byte text never matches
        QByteArray(),
    };
    TImeTable table;
    table.loadFromBytes(joined(lines));
    const struct {
        const char* text;
        Codes expected;
    } cases[] = {
        {"中", {u"z"_s, u"s"_s, u"k"_s}},
        {"国", {u"g"_s, u""_s, u"l"_s}},
        {"书", {u""_s, u"z"_s, u"n"_s}},
        {"言", {u""_s, u""_s, u"y"_s}},
        {"文", {u""_s, u""_s, u""_s}},
        {"图", {u"t"_s, u"s"_s, u""_s}},
        {"AB", {u""_s, u""_s, u""_s}},
        {"中国书言文图", {u"zgt"_s, u"szs"_s, u"klny"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookup(table, QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_TRUE(table.codesOf(U'文').has_value());
    EXPECT_FALSE(table.codesOf(U'天').has_value());
}

TEST(ImeTable, AcceptsLinesEndingInLfOrCr)
{
    for (const QByteArray& eol : {QByteArray("\n"), QByteArray("\r"), QByteArray("\r\n")}) {
        TImeTable table;
        table.loadFromBytes(joined(kBasic, eol));
        EXPECT_EQ(lookup(table, QStringLiteral("中国语言")), (Codes{u"zgyy"_s, u"ssnn"_s, u"klyy"_s}))
            << eol.toHex().constData();
    }
}

TEST(ImeTable, KeepsTheFileUntilItChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Ime.DCT"));
    const Codes none{u""_s, u""_s, u""_s};

    TImeTable missing;
    EXPECT_FALSE(missing.load(path));
    EXPECT_EQ(lookup(*TImeTable::cached(path), QStringLiteral("中国")), none);

    ASSERT_TRUE(WriteImeTable(path, kBasic));
    const auto first = TImeTable::cached(path);
    EXPECT_EQ(lookup(*first, QStringLiteral("中国")), (Codes{u"zg"_s, u"ss"_s, u"kl"_s}));
    EXPECT_EQ(TImeTable::cached(path), first);

    // Same size, new letters and a new modification time.
    ASSERT_TRUE(WriteImeTable(path, {ImeLine(QStringLiteral("中"), 'a', 'h', 'b'), kBasic[1], kBasic[2], kBasic[3]}));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QFileInfo(path).lastModified().addSecs(10), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(lookup(*TImeTable::cached(path), QStringLiteral("中国")), (Codes{u"bg"_s, u"hs"_s, u"al"_s}));

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(lookup(*TImeTable::cached(path), QStringLiteral("中国")), none);
}
