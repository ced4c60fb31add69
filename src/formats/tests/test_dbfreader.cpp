// The dBase reader on tables made by shapelib with hand-made memo files: every column kind, both
// memo formats, GB18030 and UTF-8 text, damaged and missing files refused with their place.

#include "uDbfReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <shapefil.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The text of the reader's refusal of `fileName`, or "<no error>" when it reads the table.
QString ErrorText(const QString& fileName, TVXCustomMemTable* table, TFormatRefusal* refusal = nullptr)
{
    TFormatRefusal r;
    if (LoadTableToMemTable(fileName, table, &r))
        return u"<no error>"_s;
    if (refusal)
        *refusal = r;
    return r.text;
}

enum TMemoKind { DBase3, DBase4 };

// A table of every column kind, one deleted record and one of nulls, with its memo file.
QString writeDbf(const QString& dir, TMemoKind memo, bool utf8)
{
    const QString path = dir + u"/book.dbf"_s;
    DBFHandle h = utf8 ? DBFCreateEx(QFile::encodeName(path).constData(), "UTF-8")
                       : DBFCreate(QFile::encodeName(path).constData());
    EXPECT_NE(h, nullptr);
    DBFAddNativeFieldType(h, "NAME", 'C', 20, 0);
    DBFAddNativeFieldType(h, "QTY", 'N', 5, 0);
    DBFAddNativeFieldType(h, "BIG", 'N', 15, 0);
    DBFAddNativeFieldType(h, "PRICE", 'N', 10, 2);
    DBFAddNativeFieldType(h, "DAY", 'D', 8, 0);
    DBFAddNativeFieldType(h, "LENT", 'L', 1, 0);
    DBFAddNativeFieldType(h, "NOTE", 'M', 10, 0);
    auto text = [utf8](const QString& s) {
        QStringEncoder gb("GB18030");
        return utf8 ? s.toUtf8() : QByteArray(gb.encode(s));
    };
    const QByteArray name0 = text(u"红楼梦"_s);
    DBFWriteStringAttribute(h, 0, 0, name0.constData());
    DBFWriteIntegerAttribute(h, 0, 1, 12);
    DBFWriteDoubleAttribute(h, 0, 2, 123456789012.0);
    DBFWriteDoubleAttribute(h, 0, 3, 45.67);
    char day[] = "20261212";
    DBFWriteAttributeDirectly(h, 0, 4, day);
    DBFWriteLogicalAttribute(h, 0, 5, 'T');
    DBFWriteStringAttribute(h, 0, 6, "1");
    DBFWriteStringAttribute(h, 1, 0, "deleted");
    DBFWriteIntegerAttribute(h, 1, 1, 1);
    DBFMarkRecordDeleted(h, 1, 1);
    for (int i = 0; i < 7; ++i)
        DBFWriteNULLAttribute(h, 2, i);
    DBFClose(h);

    const QByteArray note = text(u"第一行\r\n第二行"_s);
    QByteArray dbt;
    if (memo == DBase3) {
        dbt = QByteArray(512, '\0');
        dbt[0] = 2;   // next free block
        dbt += note + "\x1A\x1A";
        dbt += QByteArray(512 - note.size() - 2, '\0');
    } else {
        dbt = QByteArray(64, '\0');
        dbt[0] = 2;
        dbt[20] = 64;   // block size
        const quint32 len = quint32(note.size() + 8);
        dbt += QByteArray("\xFF\xFF\x08\x00", 4);
        for (int i = 0; i < 4; ++i)
            dbt += char((len >> (8 * i)) & 0xFF);
        dbt += note;
    }
    QFile f(dir + u"/book.dbt"_s);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dbt);
    return path;
}

TEST(DbfReader, ReadsEveryColumnKind)
{
    for (const TMemoKind memo : {DBase3, DBase4})
        for (const bool utf8 : {false, true}) {
            SCOPED_TRACE(memo == DBase3 ? "dBase III" : "dBase IV");
            SCOPED_TRACE(utf8 ? "UTF-8" : "GB18030");
            QTemporaryDir dir;
            const QString path = writeDbf(dir.path(), memo, utf8);
            TVxMemTable t;
            t.FieldDefs().Add(u"Old"_s, ftInteger);   // replaced by the file's definitions
            t.Open();
            EXPECT_TRUE(LoadTableToMemTable(path, &t));
            ASSERT_EQ(t.FieldCount(), 7);
            const struct {
                const char16_t* name;
                TFieldType type;
                int size;
            } defs[] = {{u"NAME", ftString, 20}, {u"QTY", ftInteger, 0}, {u"BIG", ftLargeint, 0}, {u"PRICE", ftFloat, 0},
                        {u"DAY", ftDate, 0},     {u"LENT", ftBoolean, 0}, {u"NOTE", ftMemo, 0}};
            for (int i = 0; i < 7; ++i) {
                EXPECT_EQ(t.Fields(i)->FieldName(), QString::fromUtf16(defs[i].name));
                EXPECT_EQ(t.Fields(i)->DataType(), defs[i].type) << i;
                if (defs[i].size) {
                    EXPECT_EQ(t.Fields(i)->Size(), defs[i].size);
                }
            }
            ASSERT_EQ(t.RecordCount(), 2);   // the deleted record is skipped
            t.First();
            EXPECT_EQ(t.Fields(0)->AsString(), u"红楼梦"_s);
            EXPECT_EQ(t.Fields(1)->AsInteger(), 12);
            EXPECT_EQ(t.Fields(2)->AsLargeInt(), 123456789012LL);
            EXPECT_DOUBLE_EQ(t.Fields(3)->AsFloat(), 45.67);
            EXPECT_EQ(t.Fields(4)->AsDate(), QDate(2026, 12, 12));
            EXPECT_TRUE(t.Fields(5)->AsBoolean());
            EXPECT_EQ(t.Fields(6)->AsString(), u"第一行\r\n第二行"_s);
            t.Next();
            for (int i = 0; i < 7; ++i)
                EXPECT_TRUE(t.Fields(i)->IsNull()) << i;
        }
}

TEST(DbfReader, DamagedFilesAreNamed)
{
    QTemporaryDir dir;
    const QString path = writeDbf(dir.path(), DBase3, false);
    TVxMemTable t;
    EXPECT_TRUE(ErrorText(dir.filePath(u"none.dbf"_s), &t).contains(u"none.dbf"_s));

    QFile dbt(dir.filePath(u"book.dbt"_s));
    ASSERT_TRUE(dbt.resize(100));   // the memo's block is beyond the end
    TFormatRefusal refusal;
    EXPECT_TRUE(ErrorText(path, &t, &refusal).contains(u"book.dbt"_s));
    // The record whose memo is lost, and the byte of the table it starts at (just after the
    // header, whose length the header's bytes 8 and 9 give).
    QFile table(path);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray header = table.read(32);
    EXPECT_EQ(refusal.record, 1);
    EXPECT_EQ(refusal.offset, quint8(header[8]) | (quint8(header[9]) << 8));
    ASSERT_TRUE(dbt.remove());
    EXPECT_TRUE(ErrorText(path, &t).contains(u"book.dbf"_s));

    QFile junk(dir.filePath(u"junk.dbf"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a table at all");
    junk.close();
    EXPECT_NE(ErrorText(junk.fileName(), &t), u"<no error>"_s);
}

// A header that claims more than the file holds is refused at once, the file named, before a
// row is read: the table keeps what it held (read at that count, the file would give millions
// of empty rows).
TEST(DbfReader, AHeaderTheFileCannotHoldIsRefusedBeforeAnyRow)
{
    QTemporaryDir dir;
    const QString path = writeDbf(dir.path(), DBase3, false);   // three records of 70 bytes
    QByteArray good;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    const auto le = [](QByteArray& bytes, int at, quint32 value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char16_t* reason;
    } cases[] = {
        {"3,158,832 records", [&](QByteArray& b) { le(b, 4, 3158832, 4); }, u"文件头记载 3158832 条记录，文件只容得下 3 条"},
        {"50 million records", [&](QByteArray& b) { le(b, 4, 50000000, 4); }, u"文件头记载 50000000 条记录"},
        {"more than a signed count", [&](QByteArray& b) { le(b, 4, 0xFFFFFFF0u, 4); }, u"文件头记载 4294967280 条记录"},
        {"the last record cut", [](QByteArray& b) { b.chop(20); }, u"文件头记载 3 条记录，文件只容得下 2 条"},
        {"a header longer than the file", [&](QByteArray& b) { le(b, 8, 60000, 2); }, u"文件头长度 60000 字节超出文件的"},
        {"a record length of nought", [&](QByteArray& b) { le(b, 10, 0, 2); }, u"文件只容得下 0 条"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        c.damage(bytes);
        const QString damaged = dir.filePath(u"damaged.dbf"_s);
        {
            QFile f(damaged);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        TVxMemTable t;
        t.FieldDefs().Add(u"Old"_s, ftInteger);
        t.Open();
        t.AppendRecord({7});
        TFormatRefusal refusal;
        const QString error = ErrorText(damaged, &t, &refusal);
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(damaged))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.reason))) << error.toStdString();
        EXPECT_EQ(refusal.record, 0);   // no record was read
        ASSERT_EQ(t.FieldCount(), 1);
        EXPECT_EQ(t.RecordCount(), 1);
    }
    // The file as written, with its end-of-file mark, reads whole.
    TVxMemTable t;
    EXPECT_TRUE(LoadTableToMemTable(path, &t));
    EXPECT_EQ(t.FieldCount(), 7);
}

} // namespace
