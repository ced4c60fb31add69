// The Word writer: RTF text escaped in code page 936 or as Unicode and read back; a file that
// cannot be written leaves the old one and fails; the document it keeps leaves no file behind.

#include "KilledRun.h"
#include "RtfReader.h"
#include "uRtfWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace Qt::StringLiterals;

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names in a folder, hidden ones too, in order, each after "/".
std::string namesIn(const QString& folder)
{
    QString names;
    for (const QString& name :
         QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names += u'/' + name;
    return names.toStdString();
}

// The temporary folder made `folder` while it lives.
class TTempFolder {
public:
    explicit TTempFolder(const QString& folder)
        : m_old(qgetenv("TMPDIR"))
        , m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TTempFolder()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray m_old;
    bool m_had;
};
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
    TRtfDocument doc;
    QString cause;
    EXPECT_FALSE(doc.Open(path(u"blocker/grid.rtf"_s), &cause));
    EXPECT_EQ(cause, u"文件夹不存在"_s);
    ASSERT_TRUE(doc.Open(path(u"blocker2.rtf"_s), &cause));
    doc.AddTableRow({u"甲"_s, u"乙"_s});
    EXPECT_TRUE(doc.Commit(&cause));
    const QList<QStringList> rows{{u"甲"_s, u"乙"_s}};
    EXPECT_EQ(ReadRtf(readAll(path(u"blocker2.rtf"_s))).rows, rows);
    EXPECT_EQ(readAll(path(u"blocker"_s)), QByteArray("old"));
}

// The document is kept between writings, each writing the whole of it: rows join the table that
// ends it, and a writing given up or failed leaves the file and the document as they were.
TEST(RtfWriter, EachWritingContinuesTheDocumentAndOneGivenUpLeavesNoTrace)
{
    QTemporaryDir dir;
    auto path = [&](const QString& name) { return dir.filePath(name); };
    TRtfDocument doc;
    QString cause;
    ASSERT_TRUE(doc.Open(path(u"a.rtf"_s), &cause));
    doc.AddParagraph(u"借阅清单"_s);
    doc.AddTableRow({u"书名"_s, u"作者"_s});
    doc.AddTableRow({u"{甲}"_s, u"乙\\丙"_s});
    ASSERT_TRUE(doc.Commit(&cause));
    const QByteArray first = readAll(path(u"a.rtf"_s));

    // Given up after a row: the file stays, the row is forgotten.
    ASSERT_TRUE(doc.Open(path(u"a.rtf"_s), &cause));
    doc.AddTableRow({u"作废"_s, u"作废"_s});
    doc.Cancel();
    EXPECT_EQ(readAll(path(u"a.rtf"_s)), first);
    // A writing that cannot take its file's place: the document kept is what it was.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"gone"_s));
    ASSERT_TRUE(doc.Open(path(u"gone/b.rtf"_s), &cause));
    doc.AddTableRow({u"作废"_s, u"作废"_s});
    ASSERT_TRUE(QDir(dir.path()).rename(u"gone"_s, u"moved"_s));
    EXPECT_FALSE(doc.Commit(&cause));
    EXPECT_FALSE(cause.isEmpty());

    ASSERT_TRUE(doc.Open(path(u"c.rtf"_s), &cause));
    doc.AddTableRow({u"丁"_s, u"戊"_s});
    doc.AddTableRow({u"一列"_s});
    doc.AddParagraph(u"合计"_s);
    ASSERT_TRUE(doc.Commit(&cause));
    const QByteArray second = readAll(path(u"c.rtf"_s));
    // The second file is the first without its end, and then what the second writing added.
    EXPECT_TRUE(second.startsWith(first.chopped(int(qstrlen("\\pard\n}\n")))));
    const TRtfRead back = ReadRtf(second);
    const QList<QStringList> rows{{u"书名"_s, u"作者"_s}, {u"{甲}"_s, u"乙\\丙"_s}, {u"丁"_s, u"戊"_s}, {u"一列"_s}};
    EXPECT_EQ(back.rows, rows);
    EXPECT_EQ(back.paragraphs, (QStringList{u"借阅清单"_s, u"合计"_s}));
    EXPECT_EQ(second.count("\\trowd"), 4);
    // Rows of two columns make one table across the writings, the row of one column another.
    EXPECT_EQ(second.count("\\row\n\\pard\n"), 2);
    EXPECT_FALSE(second.contains(RtfText(u"作废"_s)));
}

// The document kept between writings leaves no file behind: not while it is kept, not after it,
// and not when the program is killed in the middle of a writing (the old file then stays, and
// nothing half-written lies beside it).
TEST(RtfWriter, TheDocumentKeptLeavesNoFileWhetherTheWritingEndsOrIsKilled)
{
    QTemporaryDir dir;
    QTemporaryDir temp;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"out"_s));
    const QString out = dir.filePath(u"out"_s);
    const QString file = QDir(out).filePath(u"清单.rtf"_s);
    const TTempFolder inTemp(temp.path());
    ASSERT_EQ(QDir::tempPath(), QDir(temp.path()).absolutePath());
    {
        TRtfDocument doc;
        QString cause;
        ASSERT_TRUE(doc.Open(file, &cause)) << cause.toStdString();
        for (int i = 0; i < 2000; ++i)
            doc.AddTableRow({u"B%1"_s.arg(i), u"书名%1"_s.arg(i)});
        ASSERT_TRUE(doc.Commit(&cause)) << cause.toStdString();
        EXPECT_EQ(namesIn(temp.path()), "");
        EXPECT_EQ(namesIn(out), "/清单.rtf");
    }
    EXPECT_EQ(namesIn(temp.path()), "");
    const QByteArray first = readAll(file);

    // Killed with a writing under way, more than a piece of it on disk.
    EXPECT_TRUE(KilledHalfWay([&] {
        TRtfDocument doc;
        QString cause;
        if (!doc.Open(u"%1/其他.rtf"_s.arg(out), &cause))
            return;
        doc.AddTableRow({u"甲"_s});
        if (!doc.Commit(&cause) || !doc.Open(file, &cause))
            return;
        for (int i = 0; i < 2000; ++i)
            doc.AddTableRow({u"B%1"_s.arg(i), u"书名%1"_s.arg(i)});
        ::raise(SIGKILL);
    }));
    EXPECT_EQ(namesIn(temp.path()), "");
    EXPECT_EQ(namesIn(out), "/其他.rtf/清单.rtf");
    EXPECT_EQ(readAll(file), first);
}
