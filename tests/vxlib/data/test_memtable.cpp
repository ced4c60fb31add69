// The memory table: slots and record numbers,
// open checks, blobs in edit/cancel/post, ordering, index maintenance, Locate/Lookup on plain,
// filtered and master/detail tables, attached tables, copying, stable bookmarks.

#include "DataTestHelpers.h"
#include "uVxMemTable.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A table of Id (Integer) and Name (String 20), open.
void makeIdName(TVxMemTable& t)
{
    // Field definitions must be in place before Open. Tests that also need index definitions close
    // the table again, add them and reopen.
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    t.Open();
}

// Each call appends and posts one record. Afterwards the cursor stays on the new record, which the
// slot test relies on when it reads the bookmark right after.
void add(TVxMemTable& t, const QVariant& id, const QVariant& name)
{
    t.Append();
    t.FieldByName(QStringLiteral("Id"))->SetValue(id);
    t.FieldByName(QStringLiteral("Name"))->SetValue(name);
    t.Post();
}

// Reads one field across all visible records in the current order and shows nulls as <null>. It
// then puts the cursor back on the record it started from, so tests can keep checking RecNo and
// field values after calling it.
QStringList column(TDataSet& t, const QString& field)
{
    QStringList out;
    // On an empty table this is NullBookmark. A record that vanished is checked with BookmarkValid
    // before returning to it, so the helper itself does not throw.
    const TBookmark keep = t.GetBookmark();
    t.First();
    while (!t.Eof()) {
        // IsNull is tested first because a null field's AsString reads as an empty string, which
        // could not be told apart from a stored empty string.
        out << (t.FieldByName(field)->IsNull() ? QStringLiteral("<null>") : t.FieldByName(field)->AsString());
        t.Next();
    }
    if (keep != NullBookmark && t.BookmarkValid(keep))
        t.GotoBookmark(keep);
    return out;
}

} // namespace

// --- records, slots, navigation -------------------------------------------------------------

TEST(MemTable, SlotsAreReusedLastInFirstOutAndRecordNumbersFollowTheOrder)
{
    // Six appends with no deletes fill six slots, so SlotCount equals the number of records.
    TVxMemTable t;
    makeIdName(t);
    for (int i = 1; i <= 6; ++i)
        add(t, i, QStringLiteral("n%1").arg(i));
    EXPECT_EQ(t.SlotCount(), 6);
    // With no index set, RecNo follows row order, so Id 3 is the third record.
    ASSERT_TRUE(t.Locate(QStringLiteral("Id"), 3));
    EXPECT_EQ(t.RecNo(), 3);
    // BookmarkSlot reports which storage slot holds the bookmarked record, so the test can see
    // which slot is handed out later.
    const int slot3 = t.BookmarkSlot(t.GetBookmark());
    t.Delete();
    ASSERT_TRUE(t.Locate(QStringLiteral("Id"), 5));
    // With Id 3 gone, the records after it are renumbered, so Id 5 moves from fifth to fourth.
    EXPECT_EQ(t.RecNo(), 4);
    const int slot5 = t.BookmarkSlot(t.GetBookmark());
    t.Delete();
    // Freed slots stay allocated: SlotCount would still be 6 while FreeSlotCount counts the two
    // free ones.
    EXPECT_EQ(t.FreeSlotCount(), 2);
    add(t, 7, QStringLiteral("n7"));
    // Reuse is last in first out. The slot of Id 5 was freed last, so Id 7 gets it.
    EXPECT_EQ(t.BookmarkSlot(t.GetBookmark()), slot5);
    add(t, 8, QStringLiteral("n8"));
    // The next append takes the slot freed earlier, the one Id 3 had.
    EXPECT_EQ(t.BookmarkSlot(t.GetBookmark()), slot3);
    EXPECT_EQ(t.SlotCount(), 6);
    EXPECT_EQ(t.FreeSlotCount(), 0);
    // Row order is the order of appending, not of slots. Ids 7 and 8 sit at the end even though
    // their slots lie in the middle of the store.
    EXPECT_EQ(column(t, QStringLiteral("Id")), (QStringList{u"1"_s, u"2"_s, u"4"_s, u"6"_s, u"7"_s, u"8"_s}));
    t.Last();
    EXPECT_EQ(t.RecNo(), 6);
    EXPECT_EQ(t.RecordCount(), 6);
}

// Checks the Bof and Eof flags, that MoveBy returns the distance actually moved, and that an empty
// open table has no record number.
TEST(MemTable, NavigationSetsBofAndEof)
{
    TVxMemTable t;
    makeIdName(t);
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.IsEmpty());
    // An empty table is Bof and Eof at once, and RecNo reports -1.
    EXPECT_EQ(t.RecNo(), -1);
    for (int i = 1; i <= 3; ++i)
        add(t, i, QStringLiteral("n"));
    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    t.Next();
    EXPECT_FALSE(t.Bof());
    // From record 2 of 3, asking for 5 steps moves only 1, onto the last record, and then sets
    // Eof. The fields still show Id 3.
    EXPECT_EQ(t.MoveBy(5), 1);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 3);
    t.Prior();
    EXPECT_FALSE(t.Eof());
    // Prior cleared Eof and moved to record 2. Asking for -9 moves only one step back, to record
    // 1, and sets Bof.
    EXPECT_EQ(t.MoveBy(-9), -1);
    EXPECT_TRUE(t.Bof());
}

// SetRecNo ignores the current number and numbers outside 1..RecordCount, without scrolling.
TEST(MemTable, SetRecNoEdgeCases)
{
    TVxMemTable t;
    makeIdName(t);
    for (int i = 1; i <= 5; ++i)
        add(t, i, QStringLiteral("n"));
    t.SetRecNo(3);
    EXPECT_EQ(t.RecNo(), 3);
    int scrolls = 0;
    // Counting AfterScroll shows that ignored calls do not scroll at all, not even to the same
    // record.
    t.AfterScroll = [&](TDataSet*) { ++scrolls; };
    t.SetRecNo(3);
    // With five records, 0 and 6 are out of range. They are ignored rather than clamped, so RecNo
    // stays 3.
    t.SetRecNo(0);
    t.SetRecNo(6);
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(scrolls, 0);
    t.SetRecNo(2);
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
}

// --- open checks --------------------------------------------------------------------------

TEST(MemTable, RefusedFieldTypesNameTheDefinitionAndNumber)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("A"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("C"), ftCursor);
    // Open checks every definition before creating fields. A refused type raises an error with the
    // definition's name twice and its numeric type, and leaves the table inactive with FieldCount
    // 0.
    EXPECT_EQ(ErrorText([&] { t.Open(); }), QStringLiteral("Fielddef C (C) Datatype 22 not supported.)"));
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.FieldCount(), 0);

    TVxMemTable u;
    u.FieldDefs().Add(QStringLiteral("R"), ftReference);
    EXPECT_EQ(ErrorText([&] { u.Open(); }), QStringLiteral("Fielddef R (R) Datatype 28 not supported.)"));
    TVxMemTable w;
    w.FieldDefs().Add(QStringLiteral("U"), ftUnknown);
    EXPECT_EQ(ErrorText([&] { w.Open(); }), QStringLiteral("Fielddef U (U) Datatype 0 not supported.)"));
    // Opening again fails the same way. Catching confirms the thrown type is EMemTableError,
    // beyond matching the message text.
    try {
        w.Open();
        FAIL();
    } catch (const EMemTableError&) {
    }
}

// The limit is 256 definitions: 256 open, 257 are refused, and ADT children count toward the
// total.
TEST(MemTable, At256DefinitionsOpensAt257Refuses)
{
    TVxMemTable t;
    int size = 0;
    for (int i = 0; i < 256; ++i) {
        t.FieldDefs().Add(QStringLiteral("F%1").arg(i), i % 2 ? ftInteger : ftString, i % 2 ? 0 : 5);
        // Even indices are String(5) and add 5+1+1 bytes; odd indices are Integer and add 4+1. For
        // 128 of each that is 128×7 + 128×5 = 1536, the size checked after Open.
        size += i % 2 ? 4 + 1 : 5 + 1 + 1;
    }
    t.Open();
    EXPECT_EQ(t.FieldCount(), 256);
    EXPECT_EQ(t.GetRecordSize(), size);
    t.Append();
    // Field 255 is the last one, an Integer since its index is odd. Writing and reading it shows
    // the offsets reach the end of the record.
    t.Fields(255)->SetAsInteger(9);
    t.Post();
    EXPECT_EQ(t.Fields(255)->AsInteger(), 9);
    t.Close();

    TVxMemTable u;
    for (int i = 0; i < 257; ++i)
        u.FieldDefs().Add(QStringLiteral("F%1").arg(i), ftInteger);
    // Only the limit number is checked in the message, not its full wording.
    EXPECT_TRUE(ErrorText([&] { u.Open(); }).contains(QStringLiteral("256")));
    EXPECT_FALSE(u.Active());

    // Children count: an ADT with 256 children is 257 definitions.
    TVxMemTable v;
    // The ADT definition plus its 256 children make 257 definitions, one over the limit.
    TFieldDef& adt = v.FieldDefs().Add(QStringLiteral("Obj"), ftADT);
    for (int i = 0; i < 256; ++i)
        adt.ChildDefs().emplace_back(QStringLiteral("C%1").arg(i), ftInteger);
    EXPECT_TRUE(ErrorText([&] { v.Open(); }).contains(QStringLiteral("256")));
}

TEST(MemTable, RecordSizeAndStringLimits)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("S"), ftString, 10);
    t.FieldDefs().Add(QStringLiteral("I"), ftInteger);
    t.Open();
    // 10+1+1 bytes for the String(10) plus 4+1 for the Integer gives 17, the same per-field sizes
    // as in the previous test.
    EXPECT_EQ(t.GetRecordSize(), 17);
    t.Append();
    // Thirteen characters go into a size-10 string. The value is cut to the first ten rather than
    // refused.
    t.FieldByName(QStringLiteral("S"))->SetAsString(QStringLiteral("0123456789ABC"));
    t.Post();
    EXPECT_EQ(t.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("0123456789"));
    t.Close();

    TVxMemTable u;
    // A string size of 100000 is rejected at Open with an out-of-range error, and the table stays
    // closed.
    u.FieldDefs().Add(QStringLiteral("S"), ftString, 100000);
    EXPECT_TRUE(ErrorText([&] { u.Open(); }).contains(QStringLiteral("out of range")));
    EXPECT_FALSE(u.Active());
}

TEST(MemTable, NullWritesHideOldValue)
{
    TVxMemTable t;
    makeIdName(t);
    add(t, 1, QStringLiteral("x"));
    t.Edit();
    // Clearing in edit mode and posting stores null. AsString then reads empty rather than the old
    // value x.
    t.FieldByName(QStringLiteral("Name"))->Clear();
    t.Post();
    EXPECT_TRUE(t.FieldByName(QStringLiteral("Name"))->IsNull());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Name"))->AsString(), QString());
}

TEST(MemTable, FieldWritesOutsideEditAndReadOnly)
{
    TVxMemTable t;
    t.SetName(QStringLiteral("mt"));
    makeIdName(t);
    add(t, 1, QStringLiteral("x"));
    // The table name set above prefixes the message. Field writes are refused while the table is
    // only browsing.
    EXPECT_EQ(ErrorText([&] { t.FieldByName(QStringLiteral("Id"))->SetAsInteger(3); }),
              QStringLiteral("mt: Dataset is not in edit mode."));
    t.FieldByName(QStringLiteral("Name"))->SetReadOnly(true);
    // The read-only error names the field by its display label, not its field name, which is why a
    // label is set here.
    t.FieldByName(QStringLiteral("Name"))->SetDisplayLabel(QStringLiteral("名称"));
    t.Edit();
    EXPECT_EQ(ErrorText([&] { t.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("y")); }),
              QStringLiteral("Field 名称 is read only"));
    t.Cancel();
    // Table-level ReadOnly makes CanModify false, so Edit throws even though no field is read
    // only.
    t.SetReadOnly(true);
    EXPECT_FALSE(t.CanModify());
    EXPECT_THROW(t.Edit(), EDatabaseError);
}

// --- blobs ----------------------------------------------------------------------------------

TEST(MemTable, BlobsSurviveCancelAndPostReplaces)
{
    // In these blob checks, writes go to the edit buffer, and the stored record changes only on
    // Post.
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Data"), ftBlob);
    t.FieldDefs().Add(QStringLiteral("Note"), ftMemo);
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Id"))->SetAsInteger(1);
    {
        // The stream sits in its own scope so it is destroyed before the field is read or the
        // record posted. Every blob write in this test follows that pattern.
        auto s = t.CreateBlobStream(t.FieldByName(QStringLiteral("Data")), bmWrite);
        s->write("old bytes");
    }
    t.FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("备注"));
    t.Post();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Data"))->AsBytes(), QByteArray("old bytes"));

    // Write in edit mode, then cancel: the stored bytes are untouched.
    t.Edit();
    {
        auto s = t.CreateBlobStream(t.FieldByName(QStringLiteral("Data")), bmWrite);
        s->write("new");
    }
    // During the edit, the field reads the buffered bytes, while OldValue still gives the stored
    // ones.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Data"))->AsBytes(), QByteArray("new"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Data"))->OldValue().toByteArray(), QByteArray("old bytes"));
    t.Cancel();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Data"))->AsBytes(), QByteArray("old bytes"));

    // Read-write appends to what is there and keeps it after post.
    t.Edit();
    {
        // bmReadWrite opens with the current content readable. After readAll reaches the end, the
        // write appends, giving "old bytes+more".
        auto s = t.CreateBlobStream(t.FieldByName(QStringLiteral("Data")), bmReadWrite);
        EXPECT_EQ(s->readAll(), QByteArray("old bytes"));
        s->write("+more");
    }
    t.Post();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Data"))->AsBytes(), QByteArray("old bytes+more"));

    // An empty stream makes the blob null.
    t.Edit();
    { auto s = t.CreateBlobStream(t.FieldByName(QStringLiteral("Data")), bmWrite); }
    // A write stream that received nothing, then a Post, leaves the blob null rather than an empty
    // byte array.
    t.Post();
    EXPECT_TRUE(t.FieldByName(QStringLiteral("Data"))->IsNull());

    // A cancelled insert leaves nothing.
    t.Append();
    {
        auto s = t.CreateBlobStream(t.FieldByName(QStringLiteral("Data")), bmWrite);
        // 100000 bytes are written into an insert that is then cancelled. RecordCount staying at 1
        // shows the whole insert, blob included, was discarded.
        s->write(QByteArray(100000, 'x'));
    }
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 1);
    // After the cancel the cursor is back on the posted record, whose memo still holds the
    // non-ASCII text.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("备注"));
    {
        auto s = t.CreateBlobStream(t.FieldByName(QStringLiteral("Note")), bmRead);
        // A read stream on a memo yields the text as UTF-8 bytes.
        EXPECT_EQ(QString::fromUtf8(s->readAll()), QStringLiteral("备注"));
    }
    // Writing outside edit mode is refused.
    EXPECT_EQ(ErrorText([&] { t.CreateBlobStream(t.FieldByName(QStringLiteral("Data")), bmWrite); }),
              QStringLiteral("Dataset is not in edit mode."));
}

TEST(MemTable, BlobStreamFilters)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("Data"), ftBlob);
    t.Open();
    // Compress runs on the way into storage and decompress on the way out. AsBytes shows the
    // stored, uppercased bytes, while a read stream returns the lowercased result.
    t.OnCompressBlobStream = [](QIODevice* in, QIODevice* out) { out->write(in->readAll().toUpper()); };
    t.OnDecompressBlobStream = [](QIODevice* in, QIODevice* out) { out->write(in->readAll().toLower()); };
    t.Append();
    {
        auto s = t.CreateBlobStream(t.Fields(0), bmWrite);
        s->write("Hello");
    }
    t.Post();
    EXPECT_EQ(t.Fields(0)->AsBytes(), QByteArray("HELLO"));
    auto s = t.CreateBlobStream(t.Fields(0), bmRead);
    EXPECT_EQ(s->readAll(), QByteArray("hello"));
}

// --- ordering -------------------------------------------------------------------------------

TEST(MemTable, OrderingTable)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("Big"), ftLargeint);
    t.FieldDefs().Add(QStringLiteral("Num"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Name"), ftString, 10);
    t.IndexDefs().Add(QStringLiteral("ixBig"), QStringLiteral("Big"));
    t.IndexDefs().Add(QStringLiteral("ixNum"), QStringLiteral("Num"));
    t.IndexDefs().Add(QStringLiteral("ixNumDesc"), QStringLiteral("Num"), ixDescending);
    t.IndexDefs().Add(QStringLiteral("ixName"), QStringLiteral("Name"));
    t.Open();
    auto row = [&](const QVariant& big, const QVariant& num, const QVariant& name) {
        t.Append();
        t.Fields(0)->SetValue(big);
        t.Fields(1)->SetValue(num);
        t.Fields(2)->SetValue(name);
        t.Post();
    };
    // The rows cover a largeint beyond 32 bits, Integer values near ±2e9, mixed-case names and one
    // row that is null in every field.
    row(qlonglong(4294967296LL), 2000000000, QStringLiteral("b"));
    row(qlonglong(1), -2000000000, QStringLiteral("B"));
    row(QVariant(), QVariant(), QVariant());
    row(qlonglong(-5), 0, QStringLiteral("a"));

    t.SetIndexName(QStringLiteral("ixBig"));
    // In ascending order the null sorts before every value, including the negative ones.
    EXPECT_EQ(column(t, QStringLiteral("Big")), (QStringList{u"<null>"_s, u"-5"_s, u"1"_s, u"4294967296"_s}));
    t.SetIndexName(QStringLiteral("ixNum"));
    EXPECT_EQ(column(t, QStringLiteral("Num")), (QStringList{u"<null>"_s, u"-2000000000"_s, u"0"_s, u"2000000000"_s}));
    t.SetIndexName(QStringLiteral("ixNumDesc"));
    // The descending index reverses the whole order, so the null comes last.
    EXPECT_EQ(column(t, QStringLiteral("Num")), (QStringList{u"2000000000"_s, u"0"_s, u"-2000000000"_s, u"<null>"_s}));
    // Locate reports the position in the current index. Num 0 is second in descending order
    // although it was the fourth row appended.
    EXPECT_TRUE(t.Locate(QStringLiteral("Num"), 0));
    EXPECT_EQ(t.RecNo(), 2);
    t.SetIndexName(QStringLiteral("ixName"));
    // ixName compares with case: uppercase B sorts before both lowercase names.
    EXPECT_EQ(column(t, QStringLiteral("Name")), (QStringList{u"<null>"_s, u"B"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(t.IndexFieldNames(), QStringLiteral("Name"));
    // Without a defined index on the fields, IndexFieldNames keeps the current index.
    t.SetIndexFieldNames(QStringLiteral("Big;Name"));
    // No index definition covers Big;Name, so the current index stays ixName instead of changing.
    EXPECT_EQ(t.IndexName(), QStringLiteral("ixName"));
    // An empty field list falls back to the built-in row-order index, named RowOrderIndexName.
    t.SetIndexFieldNames(QString());
    EXPECT_EQ(t.CurrentIndex()->Name(), TVxMemTable::RowOrderIndexName);
    EXPECT_EQ(ErrorText([&] { t.SetIndexName(QStringLiteral("nope")); }), QStringLiteral("Index nope does not exist"));
}

TEST(MemTable, UniqueIndexes)
{
    TVxMemTable ci;
    ci.FieldDefs().Add(QStringLiteral("Code"), ftString, 10);
    // A unique index that ignores case treats abc and ABC as the same key.
    ci.IndexDefs().Add(QStringLiteral("ixCode"), QStringLiteral("Code"), TIndexOptions(ixUnique) | ixCaseInsensitive);
    ci.Open();
    ci.Append();
    ci.Fields(0)->SetAsString(QStringLiteral("abc"));
    ci.Post();
    ci.Append();
    ci.Fields(0)->SetAsString(QStringLiteral("ABC"));
    // A refused Post raises the duplicate error and leaves the record in insert mode, to be
    // corrected or cancelled.
    EXPECT_EQ(ErrorText([&] { ci.Post(); }), QStringLiteral("Duplicate index value. Operation aborted."));
    EXPECT_EQ(ci.State(), dsInsert);
    ci.Cancel();
    EXPECT_EQ(ci.RecordCount(), 1);

    TVxMemTable cs;
    cs.FieldDefs().Add(QStringLiteral("Code"), ftString, 10);
    cs.IndexDefs().Add(QStringLiteral("ixCode"), QStringLiteral("Code"), ixUnique);
    cs.Open();
    // Without ixCaseInsensitive the unique index accepts abc and ABC as different keys.
    cs.AppendRecord({QStringLiteral("abc")});
    cs.AppendRecord({QStringLiteral("ABC")});
    EXPECT_EQ(cs.RecordCount(), 2);
    // Two nulls are equal: the second is refused.
    cs.AppendRecord({QVariant()});
    // The Append leaves Code null, so posting it collides with the null record appended just
    // before.
    cs.Append();
    EXPECT_THROW(cs.Post(), EMemTableError);
    cs.Cancel();
    // Editing a record to its own key is fine; to another's is not.
    ASSERT_TRUE(cs.Locate(QStringLiteral("Code"), QStringLiteral("abc")));
    cs.Edit();
    // Posting a record's own key is not a duplicate, so the check leaves out the record being
    // edited.
    cs.Fields(0)->SetAsString(QStringLiteral("abc"));
    cs.Post();
    cs.Edit();
    // ABC belongs to the other record, so this post is refused.
    cs.Fields(0)->SetAsString(QStringLiteral("ABC"));
    EXPECT_THROW(cs.Post(), EMemTableError);
    cs.Cancel();
}

TEST(MemTable, EditingAKeyMovesTheRecordInTheIndex)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    t.IndexDefs().Add(QStringLiteral("ixId"), QStringLiteral("Id"));
    t.IndexDefs().Add(QStringLiteral("ixName"), QStringLiteral("Name"));
    t.Open();
    for (int i = 1; i <= 5; ++i)
        add(t, i * 10, QStringLiteral("n%1").arg(i));
    t.SetIndexName(QStringLiteral("ixId"));
    // ixId is ascending over 10..50, so Id 20 is second.
    ASSERT_TRUE(t.Locate(QStringLiteral("Id"), 20));
    EXPECT_EQ(t.RecNo(), 2);
    const TBookmark bm = t.GetBookmark();
    t.Edit();
    // Changing 20 to 45 moves the record from second to fourth in ixId.
    t.Fields(0)->SetAsInteger(45);
    t.Post();
    EXPECT_EQ(column(t, QStringLiteral("Id")), (QStringList{u"10"_s, u"30"_s, u"40"_s, u"45"_s, u"50"_s}));
    // The cursor keeps its position; the bookmark still names the record.
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.Fields(0)->AsInteger(), 30);
    // The bookmark follows the record to its new place, fourth.
    t.GotoBookmark(bm);
    EXPECT_EQ(t.RecNo(), 4);
    EXPECT_EQ(t.Fields(1)->AsString(), QStringLiteral("n2"));
    // The other index followed too.
    t.SetIndexName(QStringLiteral("ixName"));
    // ixName orders by n1..n5, so the Ids come out as 10, 45 (formerly 20), 30, 40, 50.
    EXPECT_EQ(column(t, QStringLiteral("Id")), (QStringList{u"10"_s, u"45"_s, u"30"_s, u"40"_s, u"50"_s}));
    t.Edit();
    // Renaming the current record to a moves it to the front of ixName.
    t.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("a"));
    t.Post();
    EXPECT_EQ(column(t, QStringLiteral("Name")).first(), QStringLiteral("a"));
    t.SetIndexName(QStringLiteral("ixId"));
    // Only Name changed, so ixId keeps the same order as before.
    EXPECT_EQ(column(t, QStringLiteral("Id")), (QStringList{u"10"_s, u"30"_s, u"40"_s, u"45"_s, u"50"_s}));
}

TEST(MemTable, InsertGoesToCursorInRowOrderAndToItsPlaceInSortedIndex)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    t.IndexDefs().Add(QStringLiteral("ixId"), QStringLiteral("Id"));
    t.Open();
    add(t, 1, QStringLiteral("a"));
    add(t, 3, QStringLiteral("c"));
    t.First();
    t.Next();
    // In row order, Insert puts the new record at the cursor, position 2, before Id 3.
    t.Insert();
    EXPECT_EQ(t.RecNo(), 2);
    // During the insert, RowCount includes the pending row (3) while RecordCount counts only
    // posted records (2).
    EXPECT_EQ(t.RowCount(), 3);
    EXPECT_EQ(t.RecordCount(), 2);
    t.Fields(0)->SetAsInteger(9);
    t.Post();
    // In row order the posted record stays where it was inserted, between 1 and 3.
    EXPECT_EQ(column(t, QStringLiteral("Id")), (QStringList{u"1"_s, u"9"_s, u"3"_s}));
    t.SetIndexName(QStringLiteral("ixId"));
    EXPECT_EQ(column(t, QStringLiteral("Id")), (QStringList{u"1"_s, u"3"_s, u"9"_s}));
    t.First();
    // Under a sorted index the cursor position does not matter: the posted 5 takes its sorted
    // place between 3 and 9.
    t.Insert();
    t.Fields(0)->SetAsInteger(5);
    t.Post();
    EXPECT_EQ(column(t, QStringLiteral("Id")), (QStringList{u"1"_s, u"3"_s, u"5"_s, u"9"_s}));
}

// --- search ---------------------------------------------------------------------------------

namespace {
// Twenty-five distinct names. Row i+1 gets g_names[i], so Id 3 is Zhang, Id 4 is Liu, Id 5 is Chen
// and Id 21 is Liang, which the search tests rely on.
const char* const g_names[] = {"Wang", "Li", "Zhang", "Liu", "Chen", "Yang", "Zhao", "Huang", "Zhou", "Wu",
                               "Xu", "Sun", "Hu", "Zhu", "Gao", "Lin", "He", "Guo", "Ma", "Luo",
                               "Liang", "Song", "Zheng", "Xie", "Han"};
void fill25(TVxMemTable& t)
{
    for (int i = 0; i < 25; ++i)
        add(t, i + 1, QString::fromLatin1(g_names[i]));
}
} // namespace

TEST(MemTable, LocatePartialAndCaseInsensitiveOn25Rows)
{
    TVxMemTable t;
    makeIdName(t);
    fill25(t);
    t.First();
    // A partial key is a prefix match. The first Zh in row order is Zhang, at Id 3.
    EXPECT_TRUE(t.Locate(QStringLiteral("Name"), QStringLiteral("Zh"), loPartialKey));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Zhang"));
    // Partial matching alone keeps case, so zh fails, and a failed Locate leaves the cursor on
    // Zhang.
    EXPECT_FALSE(t.Locate(QStringLiteral("Name"), QStringLiteral("zh"), loPartialKey));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Zhang"));
    EXPECT_TRUE(t.Locate(QStringLiteral("Name"), QStringLiteral("zh"), TLocateOptions(loPartialKey) | loCaseInsensitive));
    EXPECT_EQ(t.RecNo(), 3);
    // The field name in the key list is matched without case, and loCaseInsensitive applies to the
    // value.
    EXPECT_TRUE(t.Locate(QStringLiteral("name"), QStringLiteral("LIANG"), loCaseInsensitive));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 21);
    // Without loPartialKey the whole value must match, so Lian does not find Liang.
    EXPECT_FALSE(t.Locate(QStringLiteral("Name"), QStringLiteral("Lian")));
    // Several key fields are separated by semicolons and take a QVariantList with one value per
    // field.
    EXPECT_TRUE(t.Locate(QStringLiteral("Id;Name"), QVariantList{5, QStringLiteral("Chen")}));
    EXPECT_EQ(t.RecNo(), 5);
    // A key of the wrong kind finds nothing rather than failing.
    EXPECT_FALSE(t.Locate(QStringLiteral("Id"), QStringLiteral("abc")));
    // Several result fields come back as a list in the order requested, here Name then Id.
    EXPECT_EQ(t.Lookup(QStringLiteral("Id"), 4, QStringLiteral("Name")).toString(), QStringLiteral("Liu"));
    EXPECT_EQ(t.Lookup(QStringLiteral("Id"), 4, QStringLiteral("Name;Id")).toList(), (QVariantList{QStringLiteral("Liu"), 4}));
    EXPECT_FALSE(t.Lookup(QStringLiteral("Id"), 99, QStringLiteral("Name")).isValid());
    // RecNo is still 5 from the last successful Locate. The failed Locates and the Lookups did not
    // move the cursor.
    EXPECT_EQ(t.RecNo(), 5);
    // Each malformed call throws: fewer values than fields, an empty field list, a nested value
    // list and an unknown field name.
    EXPECT_EQ(ErrorText([&] { t.Locate(QStringLiteral("Id;Name"), 5); }), QStringLiteral("More fields than values"));
    EXPECT_EQ(ErrorText([&] { t.Locate(QString(), 5); }), QStringLiteral("There must be at least one field"));
    EXPECT_EQ(ErrorText([&] { t.Locate(QStringLiteral("Id"), QVariantList{QVariantList{1}}); }),
              QStringLiteral("Values variant array has invalid dimension count"));
    EXPECT_EQ(ErrorText([&] { t.Locate(QStringLiteral("Nope"), 5); }), QStringLiteral("Field 'Nope' not found"));
}

TEST(MemTable, IndexSearchOnlyWhenItsComparisonMatchesAndFindsFirstOfEqualKeys)
{
    TVxMemTable t;
    makeIdName(t);
    // The table is closed so the index can be defined, then reopened.
    t.Close();
    t.IndexDefs().Add(QStringLiteral("ixName"), QStringLiteral("Name"));   // case-sensitive
    t.Open();
    // Many equal keys and mixed case, more than 20 entries so binary search is used.
    for (int i = 0; i < 40; ++i)
        add(t, i, i % 2 ? QStringLiteral("same") : QStringLiteral("Other%1").arg(i, 2, 10, QLatin1Char('0')));
    // In the case-sensitive index the Other names sort first, then SAME, then every lowercase
    // same.
    add(t, 100, QStringLiteral("SAME"));
    t.SetIndexName(QStringLiteral("ixName"));
    ASSERT_TRUE(t.Locate(QStringLiteral("Name"), QStringLiteral("same")));
    // Twenty Other names and SAME come first, so the first same is at position 22. The search
    // returns the first of the 20 equal keys, Id 1, not just any of them.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 1);   // the first of 20 equal keys
    EXPECT_EQ(t.RecNo(), 22);
    // Case-insensitive search on a case-sensitive index: a scan, finding "SAME" (first in order).
    ASSERT_TRUE(t.Locate(QStringLiteral("Name"), QStringLiteral("same"), loCaseInsensitive));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 100);
    // The prefix Oth first matches Other00, which is Id 0 at position 1.
    ASSERT_TRUE(t.Locate(QStringLiteral("Name"), QStringLiteral("Oth"), loPartialKey));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 0);
}

TEST(MemTable, FilterHidesRecordsFromReadingCountingAndSearching)
{
    TVxMemTable t;
    makeIdName(t);
    fill25(t);
    t.First();
    t.Next();
    t.Next();
    // The filter callback runs in state dsFilter and accepts even Ids, 12 of the 25.
    t.SetOnFilterRecord([](TDataSet* ds, bool& accept) {
        EXPECT_EQ(ds->State(), dsFilter);
        accept = ds->FieldByName(QStringLiteral("Id"))->AsInteger() % 2 == 0;
    });
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 12);
    // The cursor was on Id 3, which is now hidden. After filtering it sits on the first shown
    // record, Id 2.
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
    // Locate and Lookup skip hidden records: Zhang (3) and Zhao (7) are hidden, Zhou (9) too;
    // Zheng (23) is odd, Zhu (14) is the first shown "Zh".
    EXPECT_TRUE(t.Locate(QStringLiteral("Name"), QStringLiteral("zh"), TLocateOptions(loPartialKey) | loCaseInsensitive));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Zhu"));
    // Zhu is Id 14, and six shown even Ids (2..12) come before it, so its RecNo is 7.
    EXPECT_EQ(t.RecNo(), 7);
    EXPECT_FALSE(t.Locate(QStringLiteral("Id"), 3));
    EXPECT_FALSE(t.Lookup(QStringLiteral("Id"), 3, QStringLiteral("Name")).isValid());
    // Lookup of a shown record works as usual; only hidden records are skipped.
    EXPECT_EQ(t.Lookup(QStringLiteral("Id"), 4, QStringLiteral("Name")).toString(), QStringLiteral("Liu"));
    // FindRecord steps over shown records only.
    ASSERT_TRUE(t.FindFirst());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
    ASSERT_TRUE(t.FindNext());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 4);
    ASSERT_TRUE(t.FindLast());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 24);
    // FindNext from the last shown record finds nothing.
    EXPECT_FALSE(t.FindNext());
    // A record edited out of the filter disappears.
    t.First();
    // Id 2 becomes 101, which is odd, so the record leaves the filter. The cursor moves on to the
    // next shown record, Id 4.
    t.Edit();
    t.FieldByName(QStringLiteral("Id"))->SetAsInteger(101);
    t.Post();
    EXPECT_EQ(t.RecordCount(), 11);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 4);
    // With the filter off, all 25 records count again, including 101.
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 25);
}

TEST(MemTable, FilteredCountKeepsTheCursor)
{
    TVxMemTable t;
    makeIdName(t);
    for (int i = 1; i <= 10; ++i)
        add(t, i, QStringLiteral("n"));
    t.SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName(QStringLiteral("Id"))->AsInteger() % 2 == 0; });
    t.SetFiltered(true);
    // Filtering put the cursor on Id 2, and two Nexts step over hidden odd Ids to reach Id 6.
    t.Next();
    t.Next();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 6);
    // Counting the filtered records still leaves the cursor on Id 6, at position 3.
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 6);
    EXPECT_EQ(t.RecNo(), 3);
}

// --- bookmarks ------------------------------------------------------------------------------

TEST(MemTable, BookmarksAreRecordIdentities)
{
    TVxMemTable t;
    makeIdName(t);
    t.Close();
    // A descending index on Name, switched to later to change every record's position.
    t.IndexDefs().Add(QStringLiteral("ixName"), QStringLiteral("Name"), ixDescending);
    t.Open();
    for (int i = 1; i <= 6; ++i)
        add(t, i, QStringLiteral("n%1").arg(i));
    // Mark rows 2, 4 and 6, then insert above them and re-sort: the marks still name them.
    QList<TBookmark> marks;
    // The marks are taken in row order on Ids 2, 4 and 6.
    for (int id : {2, 4, 6}) {
        ASSERT_TRUE(t.Locate(QStringLiteral("Id"), id));
        marks << t.GetBookmark();
    }
    t.First();
    // Inserting at the first row shifts every record's position in row order. The marks still
    // hold.
    t.Insert();
    t.Fields(0)->SetAsInteger(0);
    t.Fields(1)->SetAsString(QStringLiteral("n0"));
    t.Post();
    t.SetIndexName(QStringLiteral("ixName"));
    // Deleting the marked rows deletes exactly them.
    for (TBookmark bm : marks) {
        ASSERT_TRUE(t.BookmarkValid(bm));
        t.GotoBookmark(bm);
        t.Delete();
    }
    // An empty index name returns to row order.
    t.SetIndexName(QString());
    EXPECT_EQ(column(t, QStringLiteral("Id")), (QStringList{u"0"_s, u"1"_s, u"3"_s, u"5"_s}));
    // A deleted record's bookmark is invalid even though its slot was reused.
    EXPECT_FALSE(t.BookmarkValid(marks[0]));
    // Ids 2, 4 and 6 were deleted in that order, so Id 7 gets Id 6's slot. The bookmark for Id 6
    // stays invalid, because bookmarks name records, not slots.
    add(t, 7, QStringLiteral("n7"));
    EXPECT_FALSE(t.BookmarkValid(marks[2]));
    // The not-found message includes the bookmark's own value.
    EXPECT_EQ(ErrorText([&] { t.GotoBookmark(marks[2]); }), QStringLiteral("Bookmark %1 not found.").arg(marks[2]));
    EXPECT_EQ(ErrorText([&] { t.GotoBookmark(NullBookmark); }), QStringLiteral("Bookmark -200 not found."));
    // NullBookmark equals itself and sorts after any real bookmark: the result is 1 when only the
    // first argument is null and -1 when only the second is.
    EXPECT_EQ(t.CompareBookmarks(NullBookmark, NullBookmark), 0);
    EXPECT_EQ(t.CompareBookmarks(NullBookmark, t.GetBookmark()), 1);
    EXPECT_EQ(t.CompareBookmarks(t.GetBookmark(), NullBookmark), -1);
    t.First();
    const TBookmark first = t.GetBookmark();
    t.Last();
    // Between real bookmarks the order follows the current index, row order here: first before
    // last gives -1.
    EXPECT_EQ(t.CompareBookmarks(first, t.GetBookmark()), -1);
    EXPECT_EQ(t.CompareBookmarks(t.GetBookmark(), first), 1);
}

// --- indexes off ------------------------------------------------------------------------------

TEST(MemTable, DeletesWithIndexesOffLeaveNoDanglingEntries)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    t.IndexDefs().Add(QStringLiteral("ixId"), QStringLiteral("Id"), ixDescending);
    t.Open();
    for (int i = 1; i <= 30; ++i)
        add(t, i, QStringLiteral("n%1").arg(i));
    // With indexes disabled, deletes still remove entries, so ixId and the current index each keep
    // 20.
    t.SetEnableIndexes(false);
    t.First();
    for (int i = 0; i < 10; ++i)
        t.Delete();
    EXPECT_EQ(t.FindIndex(QStringLiteral("ixId"))->EntryCount(), 20);
    EXPECT_EQ(t.CurrentIndex()->EntryCount(), 20);
    // New records reach no index until UpdateIndexes.
    add(t, 100, QStringLiteral("x"));
    // Adds are not indexed while indexes are off. The record is stored but missing from the
    // current index, so RecordCount stays 20.
    EXPECT_EQ(t.RecordCount(), 20);
    t.SetEnableIndexes(true);
    // UpdateIndexes after re-enabling adds the missing record, giving 21.
    t.UpdateIndexes();
    EXPECT_EQ(t.RecordCount(), 21);
    t.SetIndexName(QStringLiteral("ixId"));
    t.First();
    // ixId is descending: 100 comes first, and 11 comes last because Ids 1..10 were deleted from
    // the front.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 100);
    t.Last();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Id"))->AsInteger(), 11);
    // Reusing the freed slots gives no ghost records in any index.
    for (int i = 0; i < 10; ++i)
        add(t, 200 + i, QStringLiteral("y"));
    // Ten adds reuse the ten freed slots, and ixId ends with exactly one entry per record, 31.
    EXPECT_EQ(t.RecordCount(), 31);
    EXPECT_EQ(t.FindIndex(QStringLiteral("ixId"))->EntryCount(), 31);
}

// --- master/detail --------------------------------------------------------------------------

TEST(MemTable, MasterDetail)
{
    TVxMemTable master;
    makeIdName(master);
    add(master, 1, QStringLiteral("one"));
    add(master, 2, QStringLiteral("two"));
    TDataSource ms(&master);

    TVxMemTable detail;
    detail.FieldDefs().Add(QStringLiteral("MasterId"), ftInteger);
    detail.FieldDefs().Add(QStringLiteral("Line"), ftString, 10);
    detail.IndexDefs().Add(QStringLiteral("ixMaster"), QStringLiteral("MasterId"));
    // The index name is set before Open and takes effect when the table opens.
    detail.SetIndexName(QStringLiteral("ixMaster"));
    detail.Open();
    for (int m = 1; m <= 3; ++m)
        for (int l = 1; l <= m + 1; ++l) {
            detail.Append();
            detail.Fields(0)->SetAsInteger(m);
            detail.Fields(1)->SetAsString(QStringLiteral("%1-%2").arg(m).arg(l));
            detail.Post();
        }
    // Masters 1, 2 and 3 get 2, 3 and 4 lines, 9 in all.
    EXPECT_EQ(detail.RecordCount(), 9);
    TDataSource self(&detail);
    EXPECT_EQ(ErrorText([&] { detail.SetMasterSource(&self); }),
              QStringLiteral("Selfreferencing master/detail relations not allowed."));
    // Master fields are paired in order with the current index's fields, here Id with MasterId.
    detail.SetMasterFields(QStringLiteral("Id"));
    detail.SetMasterSource(&ms);
    master.First();
    // With the master on Id 1, only its 2 lines are visible.
    EXPECT_EQ(detail.RecordCount(), 2);
    EXPECT_EQ(column(detail, QStringLiteral("Line")), (QStringList{u"1-1"_s, u"1-2"_s}));
    master.Next();
    EXPECT_EQ(column(detail, QStringLiteral("Line")), (QStringList{u"2-1"_s, u"2-2"_s, u"2-3"_s}));
    // Hidden records are not found.
    EXPECT_FALSE(detail.Locate(QStringLiteral("Line"), QStringLiteral("1-1")));
    EXPECT_TRUE(detail.Locate(QStringLiteral("Line"), QStringLiteral("2-3")));
    // A new detail record takes the master key.
    detail.Append();
    // Append fills MasterId from the current master record, Id 2.
    EXPECT_EQ(detail.Fields(0)->AsInteger(), 2);
    detail.Fields(1)->SetAsString(QStringLiteral("2-4"));
    detail.Post();
    EXPECT_EQ(detail.RecordCount(), 4);
    // Moving the master back to Id 1 narrows the detail to 2 lines again.
    master.First();
    EXPECT_EQ(detail.RecordCount(), 2);
    detail.SetMasterSource(nullptr);
    // Without a master source, all 10 records are visible, including the one just added.
    EXPECT_EQ(detail.RecordCount(), 10);
}

TEST(MemTable, MasterFieldCountMustMatchTheIndex)
{
    TVxMemTable master;
    makeIdName(master);
    add(master, 1, QStringLiteral("one"));
    TDataSource ms(&master);
    TVxMemTable detail;
    detail.FieldDefs().Add(QStringLiteral("MasterId"), ftInteger);
    detail.FieldDefs().Add(QStringLiteral("Line"), ftString, 10);
    detail.IndexDefs().Add(QStringLiteral("ix2"), QStringLiteral("MasterId;Line"));
    detail.SetIndexName(QStringLiteral("ix2"));
    detail.Open();
    detail.SetMasterFields(QStringLiteral("Id"));
    // ix2 has two fields but only one master field is given, so SetMasterSource refuses the link.
    EXPECT_EQ(ErrorText([&] { detail.SetMasterSource(&ms); }),
              QStringLiteral("Number of masterfields doesn't correspond to number of indexfields."));
}

// --- attached tables ------------------------------------------------------------------------

TEST(MemTable, AttachedTablesShareTheStore)
{
    // The owner is held in a unique_ptr so it can be destroyed partway through the test.
    auto owner = std::make_unique<TVxMemTable>();
    owner->FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    owner->FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    owner->Open();
    for (int i = 1; i <= 3; ++i)
        add(*owner, i, QStringLiteral("n%1").arg(i));

    TVxMemTable a;
    EXPECT_EQ(ErrorText([&] { a.SetAttachedTo(&a); }), QStringLiteral("Cant attach memorytable to it self."));
    // a has no field definitions of its own and takes the owner's store. Its index definitions
    // remain its own.
    a.SetAttachedTo(owner.get());
    a.IndexDefs().Add(QStringLiteral("ixDesc"), QStringLiteral("Id"), ixDescending);
    a.SetIndexName(QStringLiteral("ixDesc"));
    a.Open();
    EXPECT_EQ(column(a, QStringLiteral("Id")), (QStringList{u"3"_s, u"2"_s, u"1"_s}));
    TVxMemTable c;
    // a is itself attached, so attaching c to it is refused.
    EXPECT_EQ(ErrorText([&] { c.SetAttachedTo(&a); }), QStringLiteral("Cant attach to another table which itself is an attachment."));

    // A post on one table shows in the other (auto refresh), in its own order.
    add(*owner, 4, QStringLiteral("n4"));
    // A record posted through the owner appears in a with no explicit refresh, in a's descending
    // order.
    EXPECT_EQ(column(a, QStringLiteral("Id")), (QStringList{u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
    a.First();
    // a's first record is Id 4. Deleting it removes it from the shared store, so the owner no
    // longer has it either.
    a.Delete();
    EXPECT_EQ(column(*owner, QStringLiteral("Id")), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // Unique indexes of attached tables are checked too.
    a.Close();
    // The unique index belongs to a, yet a post through the owner is checked against it, so a
    // second n1 is refused.
    a.IndexDefs().Add(QStringLiteral("ixU"), QStringLiteral("Name"), ixUnique);
    a.Open();
    owner->Append();
    owner->Fields(0)->SetAsInteger(9);
    owner->Fields(1)->SetAsString(QStringLiteral("n1"));
    EXPECT_THROW(owner->Post(), EMemTableError);
    owner->Cancel();

    // Closing the owner keeps the records while the attached table is open.
    owner->Close();
    // The owner is closed but a is open, so the records remain. a's cursor is on n3, first in
    // descending order.
    EXPECT_EQ(a.RecordCount(), 3);
    EXPECT_EQ(a.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("n3"));
    owner->Open();
    // The reopened owner sees the same three records.
    EXPECT_EQ(column(*owner, QStringLiteral("Id")), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // Emptying the owner empties the attached table's view as well.
    owner->EmptyTable();
    // Emptying the owner clears a's view and leaves a at Eof.
    EXPECT_EQ(a.RecordCount(), 0);
    EXPECT_TRUE(a.Eof());
    add(*owner, 5, QStringLiteral("n5"));
    EXPECT_EQ(column(a, QStringLiteral("Id")), (QStringList{u"5"_s}));
    // Destroying the owner leaves the attached table with working records.
    owner.reset();
    // Destroying the owner detaches a: AttachedTo becomes null, and a keeps its record and can
    // still append.
    EXPECT_EQ(a.AttachedTo(), nullptr);
    EXPECT_EQ(a.RecordCount(), 1);
    a.Append();
    a.Fields(0)->SetAsInteger(6);
    a.Fields(1)->SetAsString(QStringLiteral("n6"));
    a.Post();
    // a's own descending index puts the new 6 before 5.
    EXPECT_EQ(column(a, QStringLiteral("Id")), (QStringList{u"6"_s, u"5"_s}));
}

// --- copying --------------------------------------------------------------------------------

TEST(MemTable, CopyRecordsWithACountAndWithAll)
{
    TVxMemTable src;
    src.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    src.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    src.FieldDefs().Add(QStringLiteral("Extra"), ftString, 5);
    src.Open();
    for (int i = 1; i <= 10; ++i)
        src.AppendRecord({i, QStringLiteral("n%1").arg(i), QStringLiteral("e")});

    TVxMemTable dst;
    // dst has an AutoInc field, NAME in different case and Id in another position. Extra has no
    // counterpart in dst.
    dst.FieldDefs().Add(QStringLiteral("Seq"), ftAutoInc);
    dst.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    dst.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    dst.Open();
    // CopyRecords takes source, destination and count, and returns the number copied. Name and Id
    // are filled from src, as the next checks show.
    EXPECT_EQ(dst.CopyRecords(&src, &dst, 3), 3);
    EXPECT_EQ(dst.RecordCount(), 3);
    EXPECT_EQ(column(dst, QStringLiteral("Name")), (QStringList{u"n1"_s, u"n2"_s, u"n3"_s}));
    // Seq is not filled by the copy and stays null on the current record.
    EXPECT_TRUE(dst.FieldByName(QStringLiteral("Seq"))->IsNull());
    dst.EmptyTable();
    EXPECT_EQ(dst.RecordCount(), 0);
    int loaded = 0;
    // OnLoadRecord is called once per source record. Rejecting Id 5 leaves 9 of the 10 stored.
    dst.OnLoadRecord = [&](TDataSet* ds, bool& accept) {
        ++loaded;
        accept = ds->FieldByName(QStringLiteral("Id"))->AsInteger() != 5;
    };
    int posts = 0;
    dst.AfterPost = [&](TDataSet*) { ++posts; };
    // With count 0 all records are taken. The result is 10, the records handled, not the 9 kept.
    EXPECT_EQ(dst.LoadFromDataSet(&src, &dst, 0), 10);
    EXPECT_EQ(loaded, 10);
    // AfterPost does not fire while loading, and the handler is still set afterwards.
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(bool(dst.AfterPost));
    EXPECT_EQ(dst.RecordCount(), 9);
    // A null destination, or a table copied into itself, copies nothing and returns 0.
    EXPECT_EQ(dst.CopyRecords(&src, nullptr, 0), 0);
    EXPECT_EQ(dst.CopyRecords(&dst, &dst, 0), 0);
}

// --- events and calculated fields -------------------------------------------------------------

TEST(MemTable, CalculatedAndLookupFields)
{
    TVxMemTable names;
    makeIdName(names);
    add(names, 1, QStringLiteral("one"));
    add(names, 2, QStringLiteral("two"));

    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("Qty"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Price"), ftCurrency);
    t.FieldDefs().Add(QStringLiteral("NameId"), ftInteger);
    // Total is a calculated field filled by OnCalcFields. NameText looks up NameId in names.Id and
    // shows names.Name.
    TField* total = t.AddCalcField(QStringLiteral("Total"), ftCurrency);
    t.AddLookupField(QStringLiteral("NameText"), ftString, 20, QStringLiteral("NameId"), &names, QStringLiteral("Id"),
                     QStringLiteral("Name"));
    int calcs = 0;
    t.OnCalcFields = [&](TDataSet* ds) {
        ++calcs;
        ds->FieldByName(QStringLiteral("Total"))
            ->SetAsMoney(ds->FieldByName(QStringLiteral("Price"))->AsMoney() * ds->FieldByName(QStringLiteral("Qty"))->AsInteger());
    };
    // The index is on a calculated field, so recalculation is needed to maintain it.
    t.IndexDefs().Add(QStringLiteral("ixTotal"), QStringLiteral("Total"));
    t.Open();
    // Currency values are given as strings. The second append leaves the cursor on 1 × 2.00 with
    // NameId 1.
    t.AppendRecord({3, QStringLiteral("1.25"), 2});
    t.AppendRecord({1, QStringLiteral("2.00"), 1});
    EXPECT_EQ(total->DisplayText(), QStringLiteral("2.00"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("NameText"))->AsString(), QStringLiteral("one"));
    t.First();
    // The first record has Qty 3 and Price 1.25, so its total is 3.75.
    EXPECT_EQ(total->AsMoney(), TMoney::fromUnits(37500));
    EXPECT_EQ(t.FieldByName(QStringLiteral("NameText"))->AsString(), QStringLiteral("two"));
    EXPECT_GT(calcs, 0);
    t.SetIndexName(QStringLiteral("ixTotal"));
    // The current index uses a calculated field, so RecalcOnIndex is true.
    EXPECT_TRUE(t.RecalcOnIndex());
    // Ascending by Total: 2.00, then 3.75.
    EXPECT_EQ(column(t, QStringLiteral("Total")), (QStringList{u"2.00"_s, u"3.75"_s}));
    // Locate on the calculated field finds 3.75 at position 2 under ixTotal.
    EXPECT_TRUE(t.Locate(QStringLiteral("Total"), QStringLiteral("3.75")));
    EXPECT_EQ(t.RecNo(), 2);
    // Setting a lookup field sets its key field.
    t.Edit();
    // Setting the lookup to the name one writes the matching key, 1, into NameId.
    t.FieldByName(QStringLiteral("NameText"))->SetAsString(QStringLiteral("one"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("NameId"))->AsInteger(), 1);
    t.Cancel();
}

TEST(MemTable, EventsAroundEditing)
{
    TVxMemTable t;
    makeIdName(t);
    QStringList log;
    t.BeforeInsert = [&](TDataSet*) { log << u"BeforeInsert"_s; };
    t.OnNewRecord = [&](TDataSet* ds) {
        log << u"OnNewRecord"_s;
        ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("default"));
    };
    t.AfterInsert = [&](TDataSet*) { log << u"AfterInsert"_s; };
    t.BeforePost = [&](TDataSet*) { log << u"BeforePost"_s; };
    t.AfterPost = [&](TDataSet*) { log << u"AfterPost"_s; };
    t.BeforeCancel = [&](TDataSet*) { log << u"BeforeCancel"_s; };
    t.BeforeDelete = [&](TDataSet*) { log << u"BeforeDelete"_s; };
    t.AfterDelete = [&](TDataSet*) { log << u"AfterDelete"_s; };
    t.Append();
    // A value set in OnNewRecord does not count as a change, so Modified stays false.
    EXPECT_FALSE(t.Modified());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("default"));
    // An untouched new record is cancelled when leaving edit mode.
    t.CheckBrowseMode();
    EXPECT_EQ(t.RecordCount(), 0);
    t.Append();
    t.FieldByName(QStringLiteral("Id"))->SetAsInteger(1);
    t.Post();
    t.Delete();
    // The log shows only the events that have handlers: the cancelled append, a full append and
    // post, then the delete.
    EXPECT_EQ(log, (QStringList{u"BeforeInsert"_s, u"OnNewRecord"_s, u"AfterInsert"_s, u"BeforeCancel"_s,
                                u"BeforeInsert"_s, u"OnNewRecord"_s, u"AfterInsert"_s, u"BeforePost"_s, u"AfterPost"_s,
                                u"BeforeDelete"_s, u"AfterDelete"_s}));
}

TEST(MemTable, ThePostErrorHandlerRunsOncePerFailureAndItsAnswerDecides)
{
    // Code is required and unique; "abc" is taken. Each case posts a new record whose first
    // attempt fails; the handler answers from its list, one answer per call.
    struct Case {
        const char* what;
        QVariant code;                     // the failing value
        QList<TDataAction> answers;        // empty: no handler
        const char* thrown;                // "error", "abort" or "" (posted)
        // Expected number of handler calls for the case.
        int calls;
        QString fixedCode;                 // what a retrying handler puts in before retrying
    };
    // One failure per Post attempt. Answers past the end of a list default to daFail, which ends
    // retrying.
    const QList<Case> cases{
        {"no handler", QStringLiteral("abc"), {}, "error", 0, {}},
        {"fail", QStringLiteral("abc"), {daFail}, "error", 1, {}},
        {"abort", QStringLiteral("abc"), {daAbort}, "abort", 1, {}},
        {"retry after a fix", QStringLiteral("abc"), {daRetry}, "", 1, QStringLiteral("xyz")},
        {"retry that fails again, then fail", QStringLiteral("abc"), {daRetry, daFail}, "error", 2, {}},
        {"missing value filled in", QVariant(), {daRetry}, "", 1, QStringLiteral("new")},
        {"missing value, fail", QVariant(), {daFail}, "error", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVxMemTable t;
        t.FieldDefs().Add(QStringLiteral("Code"), ftString, 10);
        t.IndexDefs().Add(QStringLiteral("ixCode"), QStringLiteral("Code"), ixUnique);
        t.Open();
        // Required is set on the field after Open, so a null Code fails that check before any
        // uniqueness test.
        t.FieldByName(QStringLiteral("Code"))->SetRequired(true);
        t.AppendRecord({QStringLiteral("abc")});

        int calls = 0;
        QStringList messages;
        if (!c.answers.isEmpty()) {
            t.OnPostError = [&](TDataSet* ds, EDatabaseError& e, TDataAction& action) {
                EXPECT_EQ(ds, &t);
                messages << e.message();
                // Each call consumes the next answer, and the list running out means daFail.
                action = c.answers.value(calls, daFail);
                ++calls;
                // A retry that comes with a fix changes Code so the repeated post succeeds.
                // Without a fix the retry fails again.
                if (action == daRetry && !c.fixedCode.isEmpty())
                    ds->FieldByName(QStringLiteral("Code"))->SetAsString(c.fixedCode);
            };
        }
        t.Append();
        t.FieldByName(QStringLiteral("Code"))->SetValue(c.code);
        QString thrown;
        try {
            // EAbort is caught first so an abort can be told apart from other database errors.
            t.Post();
        } catch (const EAbort&) {
            thrown = QStringLiteral("abort");
        } catch (const EDatabaseError&) {
            thrown = QStringLiteral("error");
        }
        EXPECT_EQ(thrown, QString::fromLatin1(c.thrown));
        EXPECT_EQ(calls, c.calls);
        for (const QString& m : std::as_const(messages))
            EXPECT_EQ(m, c.code.isNull() ? QStringLiteral("字段“Code”不能为空") : QStringLiteral("Duplicate index value. Operation aborted."));
        if (thrown.isEmpty()) {
            EXPECT_EQ(t.State(), dsBrowse);
            // On success the fixed code is stored after abc.
            EXPECT_EQ(column(t, QStringLiteral("Code")), (QStringList{QStringLiteral("abc"), c.fixedCode}));
        } else {
            // A refused post leaves the record being inserted, for correction or cancelling.
            EXPECT_EQ(t.State(), dsInsert);
            t.Cancel();
            EXPECT_EQ(column(t, QStringLiteral("Code")), QStringList{QStringLiteral("abc")});
        }
    }
}

TEST(MemTable, EmptyTableAndClose)
{
    TVxMemTable t;
    makeIdName(t);
    for (int i = 0; i < 5; ++i)
        add(t, i, QStringLiteral("x"));
    t.Edit();
    t.FieldByName(QStringLiteral("Id"))->SetAsInteger(77);
    // EmptyTable during an edit drops the pending change, returns to browse and releases every
    // slot: SlotCount is 0, not just the free count.
    t.EmptyTable();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.SlotCount(), 0);
    add(t, 1, QStringLiteral("x"));
    t.Close();
    t.Open();
    // Closing discarded the record added after emptying, so reopening shows none.
    EXPECT_EQ(t.RecordCount(), 0);
    // CreateTable on an open table throws.
    EXPECT_THROW(t.CreateTable(), EDatabaseError);
    t.Close();
    t.FieldDefs().Add(QStringLiteral("W"), ftWideString, 5);
    t.FieldDefs().Add(QStringLiteral("B"), ftBCD);
    // CreateTable rewrites the definitions: WideString becomes String and BCD becomes Currency.
    t.CreateTable();
    EXPECT_EQ(t.FieldDefs()[2].DataType(), ftString);
    EXPECT_EQ(t.FieldDefs()[3].DataType(), ftCurrency);
    t.Open();
    EXPECT_EQ(t.FieldCount(), 4);
}
