// The memory table's files: round trips of every kind of value through both formats, the
// layout the flags give, the 80-bit floats, the bytes of a legacy GB18030 template, and files
// that are damaged, short or lie about their lengths.

#include "DataTestHelpers.h"
#include "ZoneScope.h"
#include "uExtended80.h"
#include "uVxMemTable.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Picks which pair of stream methods save() and load() call; the RoundTrip suite runs each of its
// tests once per value.
enum TFormat { Text, Binary };

// A table whose loading mark the tests can see.
class TTable : public TVxMemTable {
public:
    using TVxMemTable::Loading;
};

// Writes the table into an in-memory QBuffer and returns the bytes, so tests can compare whole
// files exactly without touching the disk. Text goes through SaveToStream and Binary through
// SaveToBinaryStream, both with the same flags.
QByteArray save(TVxMemTable& t, TFormat format, TVxMemTableSaveFlags flags)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    if (format == Text)
        t.SaveToStream(&b, flags);
    else
        t.SaveToBinaryStream(&b, flags);
    return b.data();
}

// The counterpart of save(): it wraps the bytes in a read-only buffer and hands it to the matching
// loader. Anything the loader throws passes out to the caller, and the damaged-file tests catch it
// with ErrorText.
void load(TVxMemTable& t, TFormat format, const QByteArray& bytes)
{
    QBuffer b;
    // QBuffer ignores setData while it is open, so the data goes in before open.
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    if (format == Text)
        t.LoadFromStream(&b);
    else
        t.LoadFromBinaryStream(&b);
}

// The table of every kind of field the files carry.
void makeAllTypes(TVxMemTable& t)
{
    // One field per type, in the same order as the values of each row from allTypeRows; fill()
    // sets values by position, so the two lists must stay in step.
    t.FieldDefs().Add(u"S"_s, ftString, 20);
    t.FieldDefs().Add(u"I"_s, ftInteger);
    t.FieldDefs().Add(u"SI"_s, ftSmallint);
    t.FieldDefs().Add(u"W"_s, ftWord);
    t.FieldDefs().Add(u"B"_s, ftBoolean);
    t.FieldDefs().Add(u"F"_s, ftFloat);
    t.FieldDefs().Add(u"C"_s, ftCurrency);
    t.FieldDefs().Add(u"D"_s, ftDate);
    t.FieldDefs().Add(u"T"_s, ftTime);
    t.FieldDefs().Add(u"DT"_s, ftDateTime);
    t.FieldDefs().Add(u"L"_s, ftLargeint);
    t.FieldDefs().Add(u"M"_s, ftMemo);
    t.FieldDefs().Add(u"BL"_s, ftBlob);
    // Opened only after every definition is added, because fill() and the round trips need an
    // active table with all thirteen fields.
    t.Open();
}

// Builds a currency value from decimal text through TMoney::parse and wraps it in a QVariant.
// show() then prints it with four decimals.
QVariant money(const char* text)
{
    TMoney m;
    TMoney::parse(QString::fromLatin1(text), &m);
    return QVariant::fromValue(m);
}

// A one-character string holding U+0000. It is spliced into the first row's text to check that an
// embedded NUL survives both formats.
const QString nul = QString(QChar(0));

// Rows of values in field order; null is an invalid QVariant.
QList<QVariantList> allTypeRows()
{
    // Thirteen values per row, in makeAllTypes order. Row 1 puts quotes, percent signs, CR LF and
    // a NUL into the string. Rows 1 and 2 hold the smallint and word limits, and row 3 holds
    // values just past a signed byte. Row 4 is null everywhere except I. Row 5 holds the int
    // minimum and a date-time on 1899-12-30 at 06:00. Row 2's midnight time and row 4's nulls are
    // the cases binaryExpected changes.
    return {
        {u"a \"q\" %n%% \r\n"_s + nul + u"z"_s, -128, -32768, 65535, true, 0.1, money("12.5"), QDate(2026, 12, 12),
         QTime(8, 30, 15, 250), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), 9007199254740992LL,
         u"备注\r\n第二行 100%"_s, QByteArray("\x01", 1)},
        {u""_s, 127, 32767, 0, false, -1.5e300, money("-0.0001"), QDate(1899, 12, 29), QTime(0, 0),
         QDateTime(QDate(1850, 6, 1), QTime(18, 0)), -5LL, u""_s, QByteArray("\xFF\x00", 2)},
        {u"中文书名"_s, -129, 128, 1, QVariant(), std::numeric_limits<double>::denorm_min(), money("92233720368.5477"),
         QDate(9999, 12, 31), QTime(23, 59, 59, 999), QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 0LL, QVariant(),
         QByteArray("\x00\x80\xFE", 3)},
        {QVariant(), 2147483647, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant()},
        {u"x"_s, -2147483647 - 1, -1, 32768, true, 1.0 / 3.0, money("0"), QDate(1899, 12, 31), QTime(12, 0),
         QDateTime(QDate(1899, 12, 30), QTime(6, 0)), -9007199254740992LL, u"%0%c"_s, QByteArray("\x10\x20\x30\x40", 4)},
    };
}

// For each row it appends a record, sets Fields(i) from the row's i-th value, then posts. A field
// the row has no value for is left as Append made it.
void fill(TVxMemTable& t, const QList<QVariantList>& rows)
{
    for (const QVariantList& r : rows) {
        t.Append();
        for (int i = 0; i < r.size(); ++i)
            t.Fields(i)->SetValue(r[i]);
        t.Post();
    }
}

// Turns a value into text so that a failure prints readably and so that values are compared by
// content. Bytes become hex, times and date-times keep milliseconds, and doubles use 17
// significant digits, enough to tell any two doubles apart. Money uses four decimals. An invalid
// variant prints <null>, so a null never equals an empty string.
QString show(const QVariant& v)
{
    if (!v.isValid())
        return u"<null>"_s;
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    if (v.typeId() == QMetaType::QTime)
        return v.toTime().toString(u"HH:mm:ss.zzz"_s);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    if (v.metaType() == QMetaType::fromType<TMoney>())
        return v.value<TMoney>().toString(4);
    return v.toString();
}

// What the binary format gives back for a value: no null markers, so a null becomes the type's
// null value, and a date-time number of 0 is null again.
QVariant binaryExpected(TFieldType type, const QVariant& v)
{
    // For types whose binary form has no null marker, a null reads back as zero, false, empty text
    // or zero money.
    switch (type) {
    case ftInteger:
    case ftSmallint:
    case ftWord: return v.isValid() ? v : QVariant(0);
    case ftBoolean: return v.isValid() ? v : QVariant(false);
    case ftFloat: return v.isValid() ? v : QVariant(0.0);
    case ftCurrency: return v.isValid() ? v : money("0");
    case ftLargeint: return v.isValid() ? v : QVariant(0LL);
    case ftString:
    case ftMemo: return v.isValid() ? v : QVariant(u""_s);
    // A date-time of exactly 1899-12-30 00:00 is written as the number 0 and reads back as null.
    // Row 5's 1899-12-30 06:00 is not 0, so it comes back unchanged.
    case ftDateTime:
        return v.isValid() && v.toDateTime() == QDateTime(QDate(1899, 12, 30), QTime(0, 0)) ? QVariant() : v;
    // Midnight reads back as null, so row 2's QTime(0, 0) is expected as null. Dates and blobs
    // fall to the default case and are expected exactly as written, nulls included.
    case ftTime: return v.isValid() && v.toTime() == QTime(0, 0) ? QVariant() : v;
    default: return v;
    }
}

// A table of `count` String(10) fields named A, B, C ..., open.
void makeStrings(TVxMemTable& t, int count = 3);

// Carries no state of its own; INSTANTIATE_TEST_SUITE_P below supplies Text and Binary.
class RoundTrip : public ::testing::TestWithParam<TFormat> {};

TEST_P(RoundTrip, EveryKindOfValueComesBackInANewTable)
{
    TVxMemTable source;
    makeAllTypes(source);
    const QList<QVariantList> rows = allTypeRows();
    fill(source, rows);
    // Data, blobs and definitions together, so the empty target table can take its fields from the
    // file.
    const TVxMemTableSaveFlags flags = TVxMemTableSaveFlags(mtfSaveData) | mtfSaveBlobs | mtfSaveDef;
    const QByteArray bytes = save(source, GetParam(), flags);

    TVxMemTable target;   // structure from the file
    load(target, GetParam(), bytes);
    ASSERT_TRUE(target.Active());
    ASSERT_EQ(target.FieldCount(), source.FieldCount());
    ASSERT_EQ(target.RecordCount(), rows.size());
    target.First();
    for (const QVariantList& r : rows) {
        for (int i = 0; i < r.size(); ++i) {
            const TField* f = target.Fields(i);
            EXPECT_EQ(f->DataType(), source.Fields(i)->DataType());
            // The text format keeps nulls, so it compares against the row as given. Binary
            // compares against what binaryExpected says survives.
            const QVariant want = GetParam() == Text ? r[i] : binaryExpected(f->DataType(), r[i]);
            EXPECT_EQ(show(f->Value()), show(want)) << "record " << target.RecNo() << " field " << qPrintable(f->FieldName());
        }
        target.Next();
    }
    // Written again, the file is the same.
    EXPECT_EQ(save(target, GetParam(), flags), bytes);
}

// The field properties here have awkward content: a label with quotes and CJK text, a mask with
// semicolons, and two index definitions with combined options. Each must survive both formats.
TEST_P(RoundTrip, DefinitionsAndIndexesComeBack)
{
    TVxMemTable source;
    source.FieldDefs().Add(u"Code"_s, ftString, 10, true);
    source.FieldDefs().Add(u"Qty"_s, ftInteger);
    TIndexDefs defs;
    defs.Add(u"ixCode"_s, u"Code"_s, TIndexOptions(ixUnique) | ixCaseInsensitive);
    defs.Add(u"ixBoth"_s, u"Qty;Code"_s, TIndexOptions(ixDescending) | ixNonMaintained);
    source.SetIndexDefs(defs);
    source.Open();
    source.FieldByName(u"Code"_s)->SetDisplayLabel(u"编号 \"甲\""_s);
    source.FieldByName(u"Code"_s)->SetEditMask(u"000;1;_"_s);
    source.FieldByName(u"Qty"_s)->SetReadOnly(true);
    source.FieldByName(u"Qty"_s)->SetDisplayWidth(7);
    source.Append();
    source.FieldByName(u"Code"_s)->SetAsString(u"b"_s);
    source.Post();

    TTable target;
    // mtfSaveIndexDef adds the index definitions to the file; without it IndexDefs() would not be
    // expected to match.
    load(target, GetParam(), save(source, GetParam(), TVxMemTableSaveFlags(mtfSaveData) | mtfSaveDef | mtfSaveIndexDef));
    const TField* code = target.FieldByName(u"Code"_s);
    EXPECT_EQ(code->Size(), 10);
    EXPECT_TRUE(code->Required());
    EXPECT_EQ(code->DisplayLabel(), u"编号 \"甲\""_s);
    EXPECT_EQ(code->EditMask(), u"000;1;_"_s);
    EXPECT_TRUE(target.FieldByName(u"Qty"_s)->ReadOnly());
    EXPECT_EQ(target.FieldByName(u"Qty"_s)->DisplayWidth(), 7);
    // The index definitions must compare equal as a whole, and the unique case-insensitive one
    // must also exist as a live index.
    EXPECT_EQ(target.IndexDefs(), defs);
    ASSERT_NE(target.FindIndex(u"ixCode"_s), nullptr);
    EXPECT_EQ(target.FieldByName(u"Qty"_s)->AsInteger(), 0);   // loaded into a read-only field
    // After a load the table must not be left in its loading state: indexes are enabled again and
    // controls are re-enabled.
    EXPECT_FALSE(target.Loading());
    EXPECT_TRUE(target.EnableIndexes());
    EXPECT_FALSE(target.ControlsDisabled());
}

// Loading into a table that already holds records adds the file's records; it does not replace the
// table's own.
TEST_P(RoundTrip, RecordsAreAppendedAfterTheTablesOwnAndIndexesFollow)
{
    TVxMemTable source;
    makeStrings(source, 1);
    for (const char* s : {"b", "d", "a"})
        source.AppendRecord({QString::fromLatin1(s)});
    const QByteArray file = save(source, GetParam(), mtfSaveData);

    TVxMemTable t;
    makeStrings(t, 1);
    TIndexDefs defs;
    defs.Add(u"ixA"_s, u"A"_s);
    t.SetIndexDefs(defs);
    t.CreateIndexes();
    for (const char* s : {"x", "gone", "c"})
        t.AppendRecord({QString::fromLatin1(s)});
    t.Locate(u"A"_s, u"gone"_s);
    t.Delete();   // its slot is taken again by the load
    // The saved file carries no definitions, so it relies on t having the same single String field
    // A.
    load(t, GetParam(), file);
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next())
        rows << t.Fields(0)->AsString();
    // The table's own x and c come first, then the file's b, d and a in file order; the deleted
    // record is gone.
    EXPECT_EQ(rows, (QStringList{u"x"_s, u"c"_s, u"b"_s, u"d"_s, u"a"_s}));
    t.SetIndexName(u"ixA"_s);
    rows.clear();
    for (t.First(); !t.Eof(); t.Next())
        rows << t.Fields(0)->AsString();
    // ixA was created before the load, and the loaded records appear in it in order, so the index
    // is kept up to date while records are loaded.
    EXPECT_EQ(rows, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"x"_s}));
}

// Date-times are the date and time of day as written: saved and read back in any time zone, a
// file written in one zone read in another, they come back the same, also where a zone skips
// the time or has it twice at a change of daylight-saving time.
TEST_P(RoundTrip, DateTimesComeBackAsWrittenInEveryTimeZone)
{
    // text is what AsString must give. It shows seconds only, so the 01:15:30.500 case has its
    // milliseconds kept in time() but not in the string.
    struct Case {
        QDate date;
        QTime time;
        const char* text;
    };
    const Case cases[] = {
        {QDate(2021, 3, 14), QTime(2, 30), "2021-03-14 02:30:00"},            // skipped in New York
        {QDate(2021, 11, 7), QTime(1, 30), "2021-11-07 01:30:00"},            // twice in New York
        {QDate(2021, 3, 28), QTime(1, 0, 1), "2021-03-28 01:00:01"},          // skipped in London
        {QDate(2021, 10, 31), QTime(1, 15, 30, 500), "2021-10-31 01:15:30"},  // twice in London
        {QDate(1988, 4, 10), QTime(2, 0), "1988-04-10 02:00:00"},             // skipped in Shanghai then
        {QDate(2021, 4, 4), QTime(1, 45), "2021-04-04 01:45:00"},             // twice on Lord Howe Island
        {QDate(2026, 6, 1), QTime(23, 59, 59, 999), "2026-06-01 23:59:59"},
        {QDate(1850, 1, 1), QTime(12, 0), "1850-01-01 12:00:00"},
    };
    const QByteArray zones[] = {"", "UTC", "Asia/Shanghai", "America/New_York", "Europe/London", "Australia/Lord_Howe"};
    const TZoneScope restore("");
    // Every write zone is paired with every read zone, 6 × 6 = 36 loads, and each load checks all
    // nine records.
    for (const QByteArray& writeZone : zones) {
        TZoneScope::set(writeZone);
        TVxMemTable source;
        source.FieldDefs().Add(u"DT"_s, ftDateTime);
        source.Open();
        for (const Case& c : cases)
            source.AppendRecord({WallDateTime(c.date, c.time)});
        // Given as the machine's local time (where it has that time), the date and time of day count.
        source.AppendRecord({QDateTime(QDate(2021, 7, 1), QTime(9, 30))});
        // Definitions are saved so that each target builds its DT field from the file.
        const QByteArray bytes = save(source, GetParam(), TVxMemTableSaveFlags(mtfSaveData) | mtfSaveDef);
        for (const QByteArray& readZone : zones) {
            TZoneScope::set(readZone);
            SCOPED_TRACE(("written in '" + writeZone + "', read in '" + readZone + "'").constData());
            TVxMemTable target;
            load(target, GetParam(), bytes);
            // The eight cases plus the local-time record appended after them make nine.
            ASSERT_EQ(target.RecordCount(), int(std::size(cases)) + 1);
            target.First();
            for (const Case& c : cases) {
                const QDateTime dt = target.Fields(0)->AsDateTime();
                EXPECT_EQ(dt, WallDateTime(c.date, c.time));
                EXPECT_EQ(dt.date(), c.date);
                EXPECT_EQ(dt.time(), c.time);
                EXPECT_EQ(target.Fields(0)->AsString(), QString::fromLatin1(c.text));
                target.Next();
            }
            EXPECT_EQ(target.Fields(0)->AsDateTime(), WallDateTime(QDate(2021, 7, 1), QTime(9, 30)));
            // Found by the date and time as written, whatever the zone.
            EXPECT_TRUE(target.Locate(u"DT"_s, QDateTime(QDate(2021, 10, 31), QTime(1, 15, 30, 500))));
            EXPECT_EQ(target.RecNo(), 4);
        }
    }
}

// The name generator gives the two instances readable suffixes, Text and Binary, in test names and
// filters.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values(Text, Binary),
                         [](const auto& info) { return info.param == Text ? std::string("Text") : std::string("Binary"); });

// ---------------------------------------------------------------------------------------------
// The text layout

void makeStrings(TVxMemTable& t, int count)
{
    // Field names run from 'A' upward: count 3 gives A, B and C. Each field is String(10).
    for (int i = 0; i < count; ++i)
        t.FieldDefs().Add(QString(QChar(u'A' + i)), ftString, 10);
    t.Open();
}

TEST(MemTableText, DataOnlyWritesTheHeaderAndOneLinePerRecord)
{
    TVxMemTable t;
    makeStrings(t);
    t.AppendRecord({u"x"_s, QVariant(), u""_s});
    t.AppendRecord({u"p"_s, u"q\"r"_s, u"s"_s});
    // The header lists the field names quoted. Records follow one per line, each ending in CR LF.
    // A null is written as nothing between commas, while an empty string is written as "". An
    // embedded quote is doubled. Every line but the last ends with a comma before its CR LF.
    EXPECT_EQ(save(t, Text, mtfSaveData), QByteArray("\"A\",\"B\",\"C\",\r\n"
                                                     "\"x\",,\"\",\r\n"
                                                     "\"p\",\"q\"\"r\",\"s\"\r\n"));
}

// The three cases cover one, two and three bytes, so every possible remainder of a three-byte
// group is written and read back. mtfSaveBlobs alone still writes the header and the records.
TEST(MemTableText, BlobsTakeFourCharactersPerThreeBytes)
{
    const struct {
        QByteArray bytes;
        QByteArray written;
    } cases[] = {
        {QByteArray("\x01", 1), "\"! \""},                 // 1 byte: 2 characters
        {QByteArray("\x01\x02", 2), "\"!( \""},            // 2 bytes: 3 characters
        {QByteArray("\x01\x02\x03", 3), "\"!(P \""},      // 3 bytes: 4 characters
    };
    for (const auto& c : cases) {
        TVxMemTable t;
        t.FieldDefs().Add(u"BL"_s, ftBlob);
        t.Open();
        t.AppendRecord({c.bytes});
        const QByteArray text = save(t, Text, mtfSaveBlobs);
        EXPECT_EQ(text, QByteArray("\"BL\",\r\n") + c.written + "\r\n");
        TVxMemTable back;
        back.FieldDefs().Add(u"BL"_s, ftBlob);
        back.Open();
        load(back, Text, text);
        // Reading back must give exactly the original bytes for each length, padding included.
        EXPECT_EQ(back.Fields(0)->AsBytes(), c.bytes);
    }
}

TEST(MemTableText, FieldsNotSavedKeepTheirColumnUnlessSkipped)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"A"_s, ftString, 5);
    t.FieldDefs().Add(u"BL"_s, ftBlob);
    t.FieldDefs().Add(u"C"_s, ftInteger);
    t.Open();
    t.AppendRecord({u"a"_s, QByteArray("zz"), 7});
    t.AppendRecord({u"b"_s, QByteArray("yy"), 8});
    // Definitions are saved but blobs are not, so the blob column is defined and named in the
    // header with its values left empty.
    const TVxMemTableSaveFlags def = TVxMemTableSaveFlags(mtfSaveData) | mtfSaveDef;
    const QByteArray kept = save(t, Text, def);
    EXPECT_TRUE(kept.contains("\"BL=Blob,0,\"\"BL\"\",\"\"\"\",")) << kept.constData();
    EXPECT_TRUE(kept.contains("\"A\",\"BL\",\"C\",\r\n\"a\",,\"7\",\r\n\"b\",,\"8\"\r\n")) << kept.constData();
    // mtfSkipRest drops the unsaved blob field completely: it appears in no definition, header or
    // record.
    const QByteArray skipped = save(t, Text, def | mtfSkipRest);
    EXPECT_FALSE(skipped.contains("\"BL")) << skipped.constData();
    EXPECT_TRUE(skipped.contains("\"A\",\"C\",\r\n\"a\",\"7\",\r\n\"b\",\"8\"\r\n")) << skipped.constData();

    // The kept layout reads back with the blob column empty and the others in place.
    TVxMemTable back;
    // back has no fields of its own, so the definitions in the file create them.
    load(back, Text, kept);
    ASSERT_EQ(back.RecordCount(), 2);
    EXPECT_TRUE(back.FieldByName(u"BL"_s)->IsNull());
    back.Last();
    EXPECT_EQ(back.FieldByName(u"C"_s)->AsInteger(), 8);
}

// Field B is hidden and the filter lets only "keep" through. By default (with mtfSkipRest) only
// visible fields and accepted records are written. mtfSaveNonVisible and mtfSaveFiltered bring the
// hidden field and the rejected record back.
TEST(MemTableText, FlagsChooseInvisibleAndFilteredRecords)
{
    TVxMemTable t;
    makeStrings(t, 2);
    t.Fields(1)->SetVisible(false);
    t.AppendRecord({u"keep"_s, u"h1"_s});
    t.AppendRecord({u"drop"_s, u"h2"_s});
    t.SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->Fields(0)->AsString() == u"keep"; });
    t.SetFiltered(true);
    EXPECT_EQ(save(t, Text, mtfSaveData | mtfSkipRest), QByteArray("\"A\",\r\n\"keep\"\r\n"));
    EXPECT_EQ(save(t, Text, mtfSaveData | mtfSkipRest | mtfSaveNonVisible | mtfSaveFiltered),
              QByteArray("\"A\",\"B\",\r\n\"keep\",\"h1\",\r\n\"drop\",\"h2\"\r\n"));
    // Saving with mtfSaveFiltered does not change the table's own filter: it is still filtered and
    // still shows one record.
    EXPECT_TRUE(t.Filtered());
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(MemTableText, FixedFormatsUnlessLocal)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"F"_s, ftFloat);
    t.FieldDefs().Add(u"C"_s, ftCurrency);
    t.FieldDefs().Add(u"D"_s, ftDate);
    t.FieldDefs().Add(u"DT"_s, ftDateTime);
    t.FieldDefs().Add(u"B"_s, ftBoolean);
    t.Open();
    t.AppendRecord({2.5, money("1234.5"), QDate(2026, 3, 4), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), true});
    // The layout is fixed: a point as the decimal separator, day before month (4 March 2026 is
    // written 04/03/2026), a 24-hour time and True for booleans.
    EXPECT_EQ(save(t, Text, mtfSaveData),
              QByteArray("\"F\",\"C\",\"D\",\"DT\",\"B\",\r\n\"2.5\",\"1234.5\",\"04/03/2026\",\"04/03/2026 05:06:07\",\"True\"\r\n"));
}

TEST(MemTableText, ALegacyTemplateReadsAndIsWrittenByteForByte)
{
    // A mapping template as the older program wrote it: GBK text, CR LF lines.
    const QByteArray file = "\"FieldName\",\"CFieldName\",\"PreValue\",\"SFieldName\",\"DefaultValue\",\r\n"
                            "\"Name\",\"\xCA\xE9\xC3\xFB\",\"\",\"\xCA\xE9\xC3\xFB\",\"\",\r\n"
                            "\"Code\",\"\xCC\xF5\xC2\xEB\",\"TS\",,\"\xCE\xDE\"\r\n";
    // String fields of the template's widths are defined by the test, because the file has no
    // definitions section.
    TVxMemTable t;
    t.FieldDefs().Add(u"FieldName"_s, ftString, 30);
    t.FieldDefs().Add(u"CFieldName"_s, ftString, 30);
    t.FieldDefs().Add(u"PreValue"_s, ftString, 20);
    t.FieldDefs().Add(u"SFieldName"_s, ftString, 30);
    t.FieldDefs().Add(u"DefaultValue"_s, ftString, 30);
    t.Open();
    load(t, Text, file);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.Fields(1)->AsString(), u"书名"_s);
    EXPECT_EQ(t.Fields(3)->AsString(), u"书名"_s);
    // A field written as "" reads as an empty value that is not null.
    EXPECT_FALSE(t.Fields(2)->IsNull());
    t.Next();
    EXPECT_EQ(t.Fields(1)->AsString(), u"条码"_s);
    EXPECT_EQ(t.Fields(2)->AsString(), u"TS"_s);
    // A field with nothing between its commas reads as null.
    EXPECT_TRUE(t.Fields(3)->IsNull());
    EXPECT_EQ(t.Fields(4)->AsString(), u"无"_s);
    // Saving again must give the file's exact bytes: the same encoding, the same quoting of empty
    // against null, and the same trailing commas.
    EXPECT_EQ(save(t, Text, mtfSaveData), file);
}

// Each message is matched as a substring of the error. The cases cover an unknown type name, the
// wrong case in a type name, a non-numeric size, a definition cut short, a size out of range, and
// a bad integer in the data after a valid definition. Several files stop before the end marker.
TEST(MemTableText, DamagedDefinitionsAreRefusedAndTheTableStaysUsable)
{
    const struct {
        QByteArray file;
        QString message;
    } cases[] = {
        {"\"@@TABLEDEF START@@\"\r\n\"C=Cursor,0,\"\"C\"\",\"\"\"\",10\"\r\n\"@@TABLEDEF END@@\"\r\n",
         u"Unknown field type (Cursor) in CSV file. (\"C=Cursor,0,\"\"C\"\",\"\"\"\",10\")"_s},
        {"\"@@TABLEDEF START@@\"\r\n\"C=string,5,\"\"C\"\",\"\"\"\",10\"\r\n", u"Unknown field type (string)"_s},
        {"\"@@TABLEDEF START@@\"\r\n\"C=String,x5,\"\"C\"\",\"\"\"\",10\"\r\n", u"'x5' is not a valid integer value"_s},
        {"\"@@TABLEDEF START@@\"\r\n\"C=String,5,\"\"C\"\"\"\r\n", u"'' is not a valid integer value"_s},
        {"\"@@TABLEDEF START@@\"\r\n\"C=String,99999999,\"\"C\"\",\"\"\"\",10\"\r\n", u"out of range"_s},
        {"\"@@TABLEDEF START@@\"\r\n\"C=Integer,0,\"\"C\"\",\"\"\"\",10\"\r\n\"@@TABLEDEF END@@\"\r\n\"C\",\r\n\"12x\"\r\n",
         u"'12x' is not a valid value"_s},
    };
    for (const auto& c : cases) {
        TTable t;
        makeStrings(t, 1);
        // The table is made persistent so the test can check that a failed load leaves that
        // setting alone.
        t.SetPersistent(true);
        const QString error = ErrorText([&] { load(t, Text, c.file); });
        EXPECT_TRUE(error.contains(c.message)) << qPrintable(error);
        EXPECT_FALSE(t.Loading());
        EXPECT_TRUE(t.Persistent());
        EXPECT_TRUE(t.EnableIndexes());
        EXPECT_FALSE(t.ControlsDisabled());
        // Persistence is switched off before the table goes out of scope, as the persistent-file
        // test also does.
        t.SetPersistent(false);
    }
}

// ---------------------------------------------------------------------------------------------
// The binary format

TEST(MemTableBinary, IntegersTakeTheSmallestTag)
{
    // Each pair sits on a width boundary: the last value that fits one width and the first value
    // that needs the next.
    const struct {
        int value;
        QByteArray bytes;
    } cases[] = {
        {-128, QByteArray("\x02\x80", 2)},          {127, QByteArray("\x02\x7F", 2)},
        {-129, QByteArray("\x03\x7F\xFF", 3)},      {128, QByteArray("\x03\x80\x00", 3)},
        {-32768, QByteArray("\x03\x00\x80", 3)},    {32767, QByteArray("\x03\xFF\x7F", 3)},
        {-32769, QByteArray("\x04\xFF\x7F\xFF\xFF", 5)}, {32768, QByteArray("\x04\x00\x80\x00\x00", 5)},
    };
    for (const auto& c : cases) {
        TVxMemTable t;
        t.FieldDefs().Add(u"I"_s, ftInteger);
        t.Open();
        t.AppendRecord({c.value});
        // "TPF0", version 200, two empty lists, the record list.
        const QByteArray expected = QByteArray("TPF0\x03\xC8\x00\x01\x00\x01\x00\x01", 12) + c.bytes + QByteArray(1, '\0');
        EXPECT_EQ(save(t, Binary, mtfSaveData), expected) << c.value;
    }
}

// Short text, text of 300 characters and non-Latin text are each expected with a different tag and
// length ahead of their content.
TEST(MemTableBinary, TextTagsFollowTheContent)
{
    TVxMemTable t;
    t.FieldDefs().Add(u"M"_s, ftMemo);
    t.Open();
    t.AppendRecord({u"ab"_s});
    t.AppendRecord({QString(300, u'x')});
    t.AppendRecord({u"书"_s});
    const QByteArray b = save(t, Binary, mtfSaveData | mtfSaveBlobs);
    EXPECT_TRUE(b.contains(QByteArray("\x06\x02" "ab", 4)));
    EXPECT_TRUE(b.contains(QByteArray("\x0C\x2C\x01\x00\x00", 5) + QByteArray(300, 'x')));
    EXPECT_TRUE(b.contains(QByteArray("\x14\x03\x00\x00\x00\xE4\xB9\xA6", 8)));
    // A reader takes UTF-16 text as well.
    TVxMemTable back;
    back.FieldDefs().Add(u"M"_s, ftMemo);
    back.Open();
    // A file built by hand with UTF-16 text must read as 书A.
    load(back, Binary, QByteArray("TPF0\x02\x01\x01\x00\x01\x00\x01\x12\x02\x00\x00\x00\x66\x4E\x41\x00\x00", 21));
    EXPECT_EQ(back.Fields(0)->AsString(), u"书A"_s);
}

TEST(MemTableBinary, ShortOrLyingFilesFailAndLeaveTheTableUsable)
{
    TVxMemTable source;
    makeAllTypes(source);
    fill(source, allTypeRows());
    const QByteArray good = save(source, Binary, TVxMemTableSaveFlags(mtfSaveData) | mtfSaveBlobs | mtfSaveDef);

    QList<QByteArray> bad;
    // The good file cut short at fixed lengths and also one byte before its end; every cut must
    // fail.
    for (qsizetype n : {0, 3, 4, 5, 7, 20, 100, 300})
        bad << good.left(n);
    bad << good.left(good.size() - 1);
    bad << QByteArray("TPF1\x02\x01", 6);
    // A text of 2 GB announced in a few bytes, and a UTF-16 count beyond the end.
    bad << QByteArray("TPF0\x02\x01\x01\x00\x01\x00\x01\x0C\xFF\xFF\xFF\x7F" "abc", 19);
    bad << QByteArray("TPF0\x02\x01\x01\x00\x01\x00\x01\x12\xFF\xFF\xFF\xFF" "ab", 18);
    // A record list with a value where a list was expected, an unknown tag.
    bad << QByteArray("TPF0\x02\x01\x05", 7);
    bad << QByteArray("TPF0\x02\x01\x01\x00\x01\x00\x01\x07\x00", 13);
    // Each bad file is loaded into an open one-field table that already holds a record. Every load
    // must raise an error and undo the table's temporary loading states.
    for (const QByteArray& b : bad) {
        TTable t;
        t.FieldDefs().Add(u"M"_s, ftMemo);
        t.Open();
        t.AppendRecord({u"before"_s});
        const QString error = ErrorText([&] { load(t, Binary, b); });
        EXPECT_NE(error, u"<no error>"_s) << b.toHex().constData();
        EXPECT_FALSE(t.Loading());
        EXPECT_TRUE(t.EnableIndexes());
        EXPECT_FALSE(t.ControlsDisabled());
        // A failed load may leave the table closed. Only a table that is still active gets the
        // Append and Cancel check.
        if (t.Active()) {
            t.Append();   // still usable
            t.Cancel();
        }
    }
}

// The file has one value per record, but the target has two fields. The load must fail and leave
// the table open in browse state.
TEST(MemTableBinary, ATableWithMoreFieldsThanTheRecordsFails)
{
    TVxMemTable source;
    makeStrings(source, 1);
    source.AppendRecord({u"a"_s});
    source.AppendRecord({u"b"_s});
    source.AppendRecord({u"c"_s});
    const QByteArray b = save(source, Binary, mtfSaveData);
    TTable t;
    makeStrings(t, 2);
    EXPECT_NE(ErrorText([&] { load(t, Binary, b); }), u"<no error>"_s);
    EXPECT_FALSE(t.Loading());
    EXPECT_FALSE(t.ControlsDisabled());
    EXPECT_EQ(t.State(), dsBrowse);
}

// The type name arrives in a definitions list built by hand. The error is exactly the bare
// message, with no file context added as in the text case.
TEST(MemTableBinary, UnknownTypeNamesAreRefused)
{
    TVxMemTable t;
    const QByteArray b("TPF0\x02\x01\x01\x06\x01" "C" "\x06\x06" "Cursor" "\x02\x00\x06\x00\x06\x00\x02\x00\x08\x08\x00\x01\x00\x01\x00", 33);
    EXPECT_EQ(ErrorText([&] { load(t, Binary, b); }), u"Unknown field type (Cursor)"_s);
}

TEST(Extended80, KnownEncodingsAndRoundTrips)
{
    const struct {
        double value;
        QByteArray bytes;
    } known[] = {
        {1.0, QByteArray("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F", 10)},
        {-2.5, QByteArray("\x00\x00\x00\x00\x00\x00\x00\xA0\x00\xC0", 10)},
        {0.0, QByteArray(10, '\0')},
        {std::numeric_limits<double>::infinity(), QByteArray("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x7F", 10)},
        {std::numeric_limits<double>::denorm_min(), QByteArray("\x00\x00\x00\x00\x00\x00\x00\x80\xCD\x3B", 10)},
    };
    // Each known value is checked both ways: the exact ten bytes it encodes to, and the value
    // those bytes decode to.
    for (const auto& k : known) {
        unsigned char b[10];
        zdata::EncodeExtended80(k.value, b);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b), 10).toHex(), k.bytes.toHex()) << k.value;
        EXPECT_EQ(zdata::DecodeExtended80(reinterpret_cast<const unsigned char*>(k.bytes.constData())), k.value);
    }
    // The round trips cover a negative subnormal, the largest double, the smallest normal double,
    // a typical date-time number and -0.0. Because -0.0 == 0.0, signbit is what proves the sign
    // survives.
    for (double v : {0.1, -1e-310, 1.7976931348623157e308, 2.2250738585072014e-308, 45678.123456789, -0.0}) {
        unsigned char b[10];
        zdata::EncodeExtended80(v, b);
        const double back = zdata::DecodeExtended80(b);
        EXPECT_EQ(back, v);
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    unsigned char nan[10];
    zdata::EncodeExtended80(std::numeric_limits<double>::quiet_NaN(), nan);
    // NaN never equals itself, so isnan is the only test that works.
    EXPECT_TRUE(std::isnan(zdata::DecodeExtended80(nan)));
    // Beyond double's range: infinity; a value between doubles rounds to the nearest.
    const unsigned char huge[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F};
    EXPECT_TRUE(std::isinf(zdata::DecodeExtended80(huge)));
    const unsigned char third[10] = {0xAB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFD, 0x3F};
    EXPECT_EQ(zdata::DecodeExtended80(third), 1.0 / 3.0);
}

// ---------------------------------------------------------------------------------------------
// Files, handlers and the persistent file

TEST(MemTableFiles, HandlersSeeEveryRecordAndMayRefuse)
{
    TVxMemTable source;
    makeStrings(source, 1);
    for (const char* s : {"a", "b", "c"})
        source.AppendRecord({QString::fromLatin1(s)});
    // OnSaveRecord refuses "b". OnSaveField counts calls: two records saved with one field each
    // gives 2, so a refused record gets no field calls.
    int saveFields = 0;
    source.OnSaveRecord = [](TDataSet* ds, bool& accept) { accept = ds->Fields(0)->AsString() != u"b"; };
    source.OnSaveField = [&](TDataSet*, int, TField*) { ++saveFields; };
    const QByteArray text = save(source, Text, mtfSaveData);
    EXPECT_EQ(saveFields, 2);
    EXPECT_EQ(text, QByteArray("\"A\",\r\n\"a\",\r\n\"c\"\r\n"));

    TVxMemTable t;
    makeStrings(t, 1);
    QStringList seen;
    t.OnLoadField = [&](TDataSet*, int, TField* f) { seen << f->AsString(); };
    t.OnLoadRecord = [](TDataSet* ds, bool& accept) { accept = ds->Fields(0)->AsString() != u"a"; };
    load(t, Text, text);
    // OnLoadField ran for "a", which OnLoadRecord then refused, so field handlers run before the
    // record is accepted or refused. Only "c" is kept.
    EXPECT_EQ(seen, (QStringList{u"a"_s, u"c"_s}));
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(MemTableFiles, CompressionHandlersWrapTheStream)
{
    TVxMemTable t;
    makeStrings(t, 1);
    t.AppendRecord({u"x"_s});
    // The plain stream is at its end once the table has written to it, so seek(0) is needed before
    // readAll can return the content.
    t.OnCompressSave = [](QIODevice* plain, QIODevice* packed) {
        plain->seek(0);
        packed->write(qCompress(plain->readAll()));
    };
    t.OnDecompressLoad = [](QIODevice* packed, QIODevice* plain) { plain->write(qUncompress(packed->readAll())); };
    const QByteArray packed = save(t, Binary, mtfSaveData | mtfSaveDef);
    // The bytes written are the compressed stream, so the signature no longer leads.
    EXPECT_FALSE(packed.startsWith("TPF0"));
    TVxMemTable back;
    // Only the decompression handler is needed to read the file back.
    back.OnDecompressLoad = t.OnDecompressLoad;
    load(back, Binary, packed);
    EXPECT_EQ(back.Fields(0)->AsString(), u"x"_s);
}

TEST(MemTableFiles, PersistentFileIsWrittenOnCloseAndReadOnOpen)
{
    QTemporaryDir dir;
    // Both persistent formats go through the same steps, each with its own file in the temporary
    // directory.
    for (const TVxMemTablePersistentSaveFormat format : {mtsfBinary, mtsfCSV}) {
        const QString path = dir.filePath(format == mtsfBinary ? u"p.bin"_s : u"p.txt"_s);
        {
            TVxMemTable t;
            makeStrings(t, 1);
            t.SetPersistentFile(path);
            t.SetPersistentSaveFormat(format);
            t.SetPersistentSaveOptions(TVxMemTableSaveFlags(mtfSaveData) | mtfSaveDef);
            t.SetPersistent(true);
            t.AppendRecord({u"kept"_s});
            // Closing a persistent table writes its file with the persistent save options.
            t.Close();
            EXPECT_TRUE(QFile::exists(path));

            // A save that fails keeps the file as it was.
            t.Open();
            t.AppendRecord({u"lost"_s});
            t.OnSaveRecord = [](TDataSet*, bool&) { throw EMemTableError(u"refused"_s); };
            // The handler throws while Close saves. The error reaches the caller, and the file
            // must still hold only "kept".
            EXPECT_EQ(ErrorText([&] { t.Close(); }), u"refused"_s);
            t.OnSaveRecord = nullptr;
            t.SetPersistent(false);
        }
        // A new table with no field definitions takes its structure from the file, because the
        // save options included mtfSaveDef.
        TVxMemTable t;
        t.SetPersistentFile(path);
        t.SetPersistentSaveFormat(format);
        t.SetPersistent(true);
        t.Open();
        EXPECT_EQ(t.RecordCount(), 1);
        EXPECT_EQ(t.Fields(0)->AsString(), u"kept"_s);
        t.SetPersistent(false);
    }
}

TEST(MemTableFiles, MissingFilesAreNamed)
{
    TVxMemTable t;
    makeStrings(t, 1);
    // Both a load and a binary save to a path that cannot be opened must name that path in the
    // error.
    EXPECT_TRUE(ErrorText([&] { t.LoadFromFile(u"/nonexistent/x.txt"_s); }).contains(u"/nonexistent/x.txt"_s));
    EXPECT_TRUE(ErrorText([&] { t.SaveToBinaryFile(u"/nonexistent/x.bin"_s, mtfSaveData); }).contains(u"/nonexistent/x.bin"_s));
}

} // namespace
