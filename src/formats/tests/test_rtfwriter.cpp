// The Word writer: RTF text escaped in code page 936 or as Unicode and read back; a file that
// cannot be written leaves the old one and fails.

#include "RtfReader.h"
#include "uRtfWriter.h"
#include "uVXDocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(RtfText, EscapesBracesAndWritesCodePage936OrUnicode)
{
    const struct {
        QString text;
        QByteArray rtf;
    } cases[] = {
        {u"a\\b{c}"_s, "a\\\\b\\{c\\}"},
        {u"中文"_s, "\\'d6\\'d0\\'ce\\'c4"},
        {u"是否"_s, "\\'ca\\'c7\\'b7\\'f1"},
        {u"€"_s, "\\'80"},
        {u"한"_s, "\\u-10916?"},
        {u"😀"_s, "\\u-10179?\\u-8704?"},
        {u"a\tb\nc\x01"_s, "a\\tab b\\line c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RtfText(c.text), c.rtf) << c.text.toStdString();
        const TRtfRead back = ReadRtf(RtfHeader() + "\\pard " + RtfText(c.text) + "\\par}");
        EXPECT_EQ(back.paragraphs.value(0), c.text == u"a\tb\nc\x01"_s ? u"a\tb\nc"_s : c.text);
    }
}

TEST(RtfWriter, AWordFileThatCannotBeWrittenLeavesTheOldOneAndFails)
{
    QTemporaryDir dir;
    auto path = [&](const QString& name) { return dir.filePath(name); };
    QFile blocker(path(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("old");
    blocker.close();
    TVXDocument doc;
    doc.AddTableRow({u"甲"_s, u"乙"_s});
    EXPECT_FALSE(WriteRtfDocument(doc, path(u"blocker/grid.rtf"_s)));
    EXPECT_TRUE(WriteRtfDocument(doc, path(u"blocker2.rtf"_s)));
    const QList<QStringList> rows{{u"甲"_s, u"乙"_s}};
    EXPECT_EQ(ReadRtf(readAll(path(u"blocker2.rtf"_s))).rows, rows);
    EXPECT_EQ(readAll(path(u"blocker"_s)), QByteArray("old"));
}
