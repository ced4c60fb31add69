// The code table generator on tiny Rime dictionaries: line layout, choice among several codes,
// and which characters get a line.

#include "uImeDctGen.h"
#include "uImeTable.h"

#include "QtPrinters.h"

#include <QFile>
#include <QMap>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
void writeUtf8(const QString& path, const char* text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray gbk(const char* utf8)
{
    return QStringEncoder("GB18030").encode(QString::fromUtf8(utf8));
}

class ImeDctGenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeUtf8(dir.filePath(QStringLiteral("wubi86.dict.yaml")),
                  "# Rime dictionary: wubi86\n"
                  "---\nname: wubi86\nversion: \"0.7\"\nsort: by_weight\n"
                  "columns:\n  - text\n  - code\n  - weight\n  - stem\n"
                  "encoder:\n  exclude_patterns:\n    - '^z.*$'\n...\n\n"
                  "以\tc\t418261033\tny\n"     // the one-letter short code is not its first root
                  "#以\tx\t999999999999\n"
                  "以\tnyw\t884000000\n"
                  "语\tygk\t234000000\n"
                  "语言\tygyy\t99999999999\n"
                  "匚\tagn\t3550000\n"
                  "匚\tzzpp\t999999999\n"      // z is not a wubi key
                  "χ\tzzxx\t450.5\n");
        writeUtf8(dir.filePath(QStringLiteral("stroke.dict.yaml")),
                  "---\nname: stroke\nsort: by_weight\n...\n\n"
                  "语\tnzhszhszh\n"
                  "以\tshnpn\n"                // Taiwan standard glyph
                  "以\tznpn\n"                 // mainland standard glyph: this one counts
                  "㐀\tshhsh\n"                // GBK has no two-byte code for it
                  "𠀀\thsn\n"
                  "匚\thz\n");
        writeUtf8(dir.filePath(QStringLiteral("pinyin_simp.dict.yaml")),
                  "---\nname: pinyin_simp\nsort: by_weight\n...\n\n"
                  "行\thang\t3209\n"
                  "行\txing\t35822\n"
                  "长\tzhang\t9175\n"
                  "长\tchang\t13911\n"
                  "丬\tqiang\t7\n"
                  "丬\tpan\t7\n"               // equal weights: the first counts
                  "语\tyu\t3458\n"
                  "以\tyi\t50%\n"
                  "语言\tyu yan\t5\n");
    }

    QTemporaryDir dir;
};
} // namespace

TEST_F(ImeDctGenTest, WritesOneFixedLineForEachGbkCharacter)
{
    QByteArray table;
    int lines = 0;
    QString error;
    ASSERT_TRUE(BuildImeDct(TImeDctSources::inFolder(dir.path()), &table, &lines, &error)) << error.toStdString();

    // Character, wubi letter at byte 7, first stroke at 13, pinyin initial at 37; GBK order.
    auto line = [](const char* ch, char wb, char wbh, char py) {
        QByteArray l(37, ' ');
        l.replace(0, 2, gbk(ch));
        l[6] = wb;
        l[12] = wbh;
        l[36] = py;
        return l + "\r\n";
    };
    QMap<QByteArray, QByteArray> expected;
    for (const QByteArray& l : {line("以", 'n', 'z', 'y'), line("语", 'y', 'n', 'y'), line("匚", 'a', 'h', ' '),
                                line("行", ' ', ' ', 'x'), line("长", ' ', ' ', 'c'), line("丬", ' ', ' ', 'q')})
        expected.insert(l.left(2), l);
    EXPECT_EQ(lines, expected.size());
    EXPECT_EQ(table, QList<QByteArray>(expected.values()).join());

    // The program's reader finds the same codes in it.
    TImeTable reader;
    reader.loadFromBytes(table);
    QString py, wbh, wb;
    reader.lookup(QStringLiteral("C语言以行"), py, wbh, wb);
    EXPECT_EQ(py, QStringLiteral("yyx"));
    EXPECT_EQ(wbh, QStringLiteral("nz"));
    EXPECT_EQ(wb, QStringLiteral("yn"));
}

TEST_F(ImeDctGenTest, FailsWhenADictionaryIsMissingOrHasNoEntries)
{
    QByteArray table;
    int lines = 0;
    QString error;
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("stroke.dict.yaml"))));
    EXPECT_FALSE(BuildImeDct(TImeDctSources::inFolder(dir.path()), &table, &lines, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("stroke.dict.yaml"))) << error.toStdString();

    writeUtf8(dir.filePath(QStringLiteral("stroke.dict.yaml")), "---\nname: stroke\n");
    EXPECT_FALSE(BuildImeDct(TImeDctSources::inFolder(dir.path()), &table, &lines, &error));
    EXPECT_TRUE(table.isEmpty());
}
