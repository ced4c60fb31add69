// The object stream: what is written reads back, names that clash are made free, the events
// come in order, and a damaged blob raises a clear error however it is damaged.

#include "ScriptedSeam.h"
#include "uVXRctStr.h"
#include "uVXstream.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// A memory table with one blob field and one record.
class TBlobTable : public TVxMemTable {
public:
    // Defines the one blob field, creates and opens the table, then appends and posts one empty
    // record. Each test therefore starts with a current record whose blob field can be edited and
    // stored.
    TBlobTable()
    {
        FieldDefs().Add(u"RctData"_s, ftBlob);
        CreateTable();
        Open();
        Append();
        Post();
    }
};

// Puts in every value the round trip compares: header strings that include non-ASCII text, two
// master sections and one find section.
void fillStructure(TVXRctStr& t)
{
    t.SetComponentName(u"Bill"_s);
    t.MstTableName = u"tBill"_s;
    t.MstCondition = u"a=1"_s;
    t.GenCondition = u"b=2"_s;
    t.SQLMstSQL = u"select * from tBill"_s;
    t.GenMstSQL = u"select a from tBill"_s;
    t.ItemField = u"ItemIndex"_s;
    t.ConditionRemark = u"备注"_s;
    // The first section gets a full aggregate so that each of its fields is set. The second
    // section sets only FieldName, so the comparison covers default values as well.
    TMstSection* s = t.MstSections().Add();
    *s = {u"x as Code"_s, u"编号"_s, u"tMaterial[ItemCode]"_s, u"L"_s, u"'1'"_s, true, false, u"9"_s, u"0"_s,
          false, u"ItemCode[Code]"_s, u"BMaterial"_s, 77, u"R"_s, u"DBVBase"_s};
    t.MstSections().Add()->FieldName = u"Qty"_s;
    *t.FindSections().Add() = {u"F"_s, u"C"_s, u"T"_s, u"等于"_s, u"and"_s, u"v"_s, u"Varchar"_s, u"BPYWB"_s};
}

// Each section list is compared by count first. The ASSERT ends the check before the loop could
// index past the shorter list. Elements are compared with their equality operator, and the index
// is added to the failure message.
void expectSameStructure(const TVXRctStr& a, const TVXRctStr& b)
{
    ASSERT_EQ(a.MstSections().Count(), b.MstSections().Count());
    for (int i = 0; i < a.MstSections().Count(); ++i)
        EXPECT_EQ(*a.MstSections().Items(i), *b.MstSections().Items(i)) << i;
    ASSERT_EQ(a.FindSections().Count(), b.FindSections().Count());
    for (int i = 0; i < a.FindSections().Count(); ++i)
        EXPECT_EQ(*a.FindSections().Items(i), *b.FindSections().Items(i)) << i;
    EXPECT_EQ(a.MstTableName, b.MstTableName);
    EXPECT_EQ(a.MstCondition, b.MstCondition);
    EXPECT_EQ(a.GenCondition, b.GenCondition);
    EXPECT_EQ(a.SQLMstSQL, b.SQLMstSQL);
    EXPECT_EQ(a.GenMstSQL, b.GenMstSQL);
    EXPECT_EQ(a.ConditionRemark, b.ConditionRemark);
}

// Encodes one record built from the filled structure's stream class name, component name and
// written properties, with 3 as the record's third field. Tests use it as known-good input and as
// the base for the damaged variants.
QByteArray validStream()
{
    TVXRctStr t;
    fillStructure(t);
    TVXStreamRecord r{t.StreamClassName(), t.ComponentName(), 3, {}};
    t.WriteProperties(r.props);
    return EncodeVXStream({r});
}

// One stream writes a structure into the blob field and a second stream reads it back. The test
// checks the order in which events fire as well as the data read.
TEST(VXStream, ObjectsAndEventsRoundTrip)
{
    TBlobTable table;
    TVXRctStr written;
    fillStructure(written);
    QStringList events;
    {
        // The writing stream sits in its own scope, so its clearing and its events are over before
        // the event list is checked.
        TVXStream out;
        out.DataSet = &table;
        out.FieldName = u"RctData"_s;
        out.OnAddComponent = [&](TVXStream*, TVXStreamable* c) { events << u"add "_s + c->ComponentName(); };
        // The handler has to set allow to true for the object to be written; the next test shows
        // that a false value drops the object.
        out.OnWritingComponent = [&](TVXStream*, TVXStreamable*, bool& allow) { events << u"writing"_s; allow = true; };
        out.OnWriteComponent = [&](TVXStream*, TVXStreamable*) { events << u"written"_s; };
        out.OnWriteToStream = [&](TVXStream*) { events << u"done"_s; };
        out.AddComponent(&written);
        // WriteToDataSet stores into the current record's field, so the table is put into edit
        // before writing and posted afterwards.
        table.Edit();
        out.WriteToDataSet();
        table.Post();
        // The remove handler is attached only after writing, so ClearComponents gives the single
        // remove event in the expected list.
        out.OnRemoveComponent = [&](TVXStream*, TVXStreamable* c) { events << u"remove "_s + c->ComponentName(); };
        out.ClearComponents();
        EXPECT_EQ(out.ComponentCount(), 0);
    }
    EXPECT_EQ(events, (QStringList{u"add Bill"_s, u"writing"_s, u"written"_s, u"done"_s, u"remove Bill"_s}));

    events.clear();
    TVXStream in;
    in.DataSet = &table;
    in.FieldName = u"RctData"_s;
    in.OnRegister = [&](TVXStream*) { events << u"register"_s; };
    in.OnReadComponent = [&](TVXStream*, TVXStreamable* c) { events << u"read "_s + c->ComponentName(); };
    in.OnReadFromStream = [&](TVXStream*) { events << u"done"_s; };
    // When reading, register fires once before any object, then one read event per object, then
    // done.
    in.ReadFromDataSet();
    EXPECT_EQ(events, (QStringList{u"register"_s, u"read Bill"_s, u"done"_s}));
    ASSERT_EQ(in.ReadCount(), 1);
    // ReadComponent returns the base type. The dynamic_cast confirms that the reader recreated the
    // concrete class named in the stream.
    auto* read = dynamic_cast<TVXRctStr*>(in.ReadComponent(0));
    ASSERT_NE(read, nullptr);
    expectSameStructure(written, *read);
    EXPECT_EQ(read->ItemField, u"ItemIndex"_s);
}

// Two components are added and the writing handler refuses A. Decoding the stored bytes directly
// shows that only B's record reached the blob.
TEST(VXStream, ARefusedObjectIsLeftOut)
{
    TBlobTable table;
    TVXRctStr a, b;
    a.SetComponentName(u"A"_s);
    b.SetComponentName(u"B"_s);
    TVXStream out;
    out.DataSet = &table;
    out.FieldName = u"RctData"_s;
    out.AddComponent(&a);
    out.AddComponent(&b);
    out.OnWritingComponent = [](TVXStream*, TVXStreamable* c, bool& allow) { allow = c->ComponentName() != u"A"_s; };
    table.Edit();
    out.WriteToDataSet();
    table.Post();
    const QList<TVXStreamRecord> records = DecodeVXStream(table.FieldByName(u"RctData"_s)->AsBytes());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].objectName, u"B"_s);
}

// The stored object is named Bill. If that name is already taken in the owner, compared without
// regard to case, the read object instead gets VXRctStr followed by the lowest number not already
// in use.
TEST(VXStream, AClashingNameTakesTheFirstFreeNumber)
{
    const struct {
        QStringList taken;
        QString expected;
    } cases[] = {
        {{}, u"Bill"_s},
        {{u"bill"_s}, u"VXRctStr1"_s},                          // names compare ignoring case
        {{u"Bill"_s, u"VXRctStr1"_s}, u"VXRctStr2"_s},
        {{u"Bill"_s, u"VXRctStr1"_s, u"VXRctStr2"_s}, u"VXRctStr3"_s},
    };
    for (const auto& c : cases) {
        TBlobTable table;
        table.Edit();
        table.FieldByName(u"RctData"_s)->SetAsBytes(validStream());
        table.Post();
        TVXComponentOwner owner;
        // The owner is given raw pointers; these unique_ptrs keep the existing components alive
        // until the case ends.
        std::vector<std::unique_ptr<TVXRctStr>> present;
        for (const QString& name : c.taken) {
            present.push_back(std::make_unique<TVXRctStr>());
            present.back()->SetComponentName(name);
            owner.Insert(present.back().get());
        }
        TVXRctStr window;
        // Because the stream is built with the owner, read objects are inserted into it, which is
        // why the owner's count grows by one. StreamWindow becomes their parent.
        TVXStream in(&owner);
        in.DataSet = &table;
        in.FieldName = u"RctData"_s;
        in.StreamWindow = &window;
        TVXStreamable* got = nullptr;
        in.OnReadComponent = [&](TVXStream*, TVXStreamable* r) { got = r; };
        in.ReadFromDataSet();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->ComponentName(), c.expected) << qPrintable(c.taken.join(u',')) ;
        EXPECT_EQ(got->ComponentOwner(), &owner);
        EXPECT_EQ(got->ComponentParent(), &window);
        EXPECT_EQ(owner.ComponentCount(), c.taken.size() + 1);
    }
}

// A closed table raises EVXStreamError for both reading and writing. An open table with a field
// name that does not exist raises it for reading.
TEST(VXStream, OnlyAnOpenDataSetIsReadOrWritten)
{
    TVxMemTable closed;
    closed.FieldDefs().Add(u"RctData"_s, ftBlob);
    TVXStream s;
    s.DataSet = &closed;
    s.FieldName = u"RctData"_s;
    EXPECT_THROW(s.ReadFromDataSet(), EVXStreamError);
    EXPECT_THROW(s.WriteToDataSet(), EVXStreamError);
    TBlobTable open;
    s.DataSet = &open;
    s.FieldName = u"Missing"_s;
    EXPECT_THROW(s.ReadFromDataSet(), EVXStreamError);
}

// Every cut of a valid stream, and damaged counts, lengths, kinds and headers: an error, never
// a crash or an allocation the bytes cannot back.
TEST(VXStream, DamagedBytesRaiseAClearError)
{
    // Every proper prefix must fail, from the empty blob (n = 0) up to one byte short of the full
    // stream.
    const QByteArray good = validStream();
    ASSERT_NO_THROW(DecodeVXStream(good));
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_THROW(DecodeVXStream(good.left(n)), EVXStreamError) << n;

    // Overwrites four bytes at the given offset with a little-endian value and leaves the rest of
    // the valid stream as it was.
    auto patched = [&](qsizetype at, quint32 value) {
        QByteArray b = good;
        qToLittleEndian(value, b.data() + at);
        return b;
    };
    // Header: magic (4) + version (2); object: mark (1), class name length at 7.
    const qsizetype classLength = 7;
    // Positions are found from the valid stream itself. For example, if the class name took 18
    // bytes, the object name length would sit at 7 + 4 + 18 = 29.
    const qsizetype classBytes = qFromLittleEndian<quint32>(good.constData() + classLength);
    const qsizetype objectLength = classLength + 4 + classBytes;
    const qsizetype objectBytes = qFromLittleEndian<quint32>(good.constData() + objectLength);
    // The property count follows the object name and 8 further bytes.
    const qsizetype propCount = objectLength + 4 + objectBytes + 8;
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"magic", QByteArray("XXXX") + good.mid(4)},
        {"version", [&] { QByteArray b = good; b[4] = char(9); return b; }()},
        {"class name length", patched(classLength, 0xFFFFFFF0u)},
        {"object name length", patched(objectLength, 0x7FFFFFFFu)},
        {"property count", patched(propCount, 0xFFFFFFFFu)},
        {"object mark", [&] { QByteArray b = good; b[6] = char(7); return b; }()},
        {"unknown class", [&] {
             // A record whose class name matches no streamable class encodes without complaint but
             // must fail when it is read.
             TVXStreamRecord r{u"TNoSuchClass"_s, u"x"_s, 0, {}};
             return EncodeVXStream({r});
         }()},
        {"no end mark", good.left(good.size() - 1)},
    };
    for (const auto& c : cases) {
        TBlobTable table;
        table.Edit();
        table.FieldByName(u"RctData"_s)->SetAsBytes(c.bytes);
        table.Post();
        TVXStream in;
        in.DataSet = &table;
        in.FieldName = u"RctData"_s;
        // Stays at zero only if the damage is found before any object is handed to
        // OnReadComponent.
        int read = 0;
        in.OnReadComponent = [&](TVXStream*, TVXStreamable*) { ++read; };
        EXPECT_THROW(in.ReadFromDataSet(), EVXStreamError) << c.what;
        EXPECT_EQ(read, 0) << c.what << ": nothing is handed out from a damaged stream";
    }
}

// Each round wraps the previous list as the only item of a collection named c, which gives 20
// levels of nesting. Encoding is allowed, but decoding must refuse that depth.
TEST(VXStream, DeepNestingIsRefused)
{
    TVXPropList inner;
    for (int depth = 0; depth < 20; ++depth) {
        TVXPropList outer;
        outer.AddCollection(u"c"_s, {inner});
        inner = outer;
    }
    TVXStreamRecord r{TVXRctStr::ClassName, u"x"_s, 0, inner};
    EXPECT_THROW(DecodeVXStream(EncodeVXStream({r})), EVXStreamError);
}

TEST(VXStream, PropertyKindsReadBackAndMissingOnesGiveDefaults)
{
    TVXPropList p;
    p.AddText(u"t"_s, u"文字"_s);
    // -5,000,000,000 does not fit in 32 bits, so reading it back checks that integers keep 64
    // bits.
    p.AddInteger(u"i"_s, -5'000'000'000);
    p.AddBoolean(u"b"_s, true);
    p.AddFloat(u"f"_s, 2.5);
    // The explicit size of 3 keeps the leading zero byte, so the check also covers binary data
    // with an embedded NUL.
    p.AddBinary(u"x"_s, QByteArray("\0\1\2", 3));
    TVXStreamRecord r{TVXRctStr::ClassName, u"o"_s, -1, p};
    // value(0) gives a default record if decoding returned nothing, so the checks below fail
    // rather than index an empty list.
    const TVXPropList q = DecodeVXStream(EncodeVXStream({r})).value(0).props;
    EXPECT_EQ(q.Text(u"t"_s), u"文字"_s);
    EXPECT_EQ(q.Integer(u"i"_s), -5'000'000'000);
    EXPECT_TRUE(q.Boolean(u"b"_s));
    EXPECT_EQ(q.Float(u"f"_s), 2.5);
    EXPECT_EQ(q.Binary(u"x"_s), QByteArray("\0\1\2", 3));
    // Missing or of another kind: the default.
    EXPECT_EQ(q.Text(u"i"_s, u"d"_s), u"d"_s);
    EXPECT_TRUE(q.Boolean(u"none"_s, true));
}

} // namespace
