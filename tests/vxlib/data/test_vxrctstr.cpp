// The bill-structure table against a settings module and business database the test makes, on
// both engines: structures through the blob, the sections' helpers, preparing the table,
// defaults, lookups, line numbers, the master statement's conditions, saving a bill, and the
// selection window's conditions.

#include "RctFixture.h"
#include "ScriptedSeam.h"
#include "uVXRctCondition.h"
#include "uVXRctStr.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// ---------------------------------------------------------------------------------------------
// Sections and their helpers (no database)

TMstSection section(const QString& field, const QString& table = {})
{
    // This builds a section with only its field and table names set.
    TMstSection s;
    s.FieldName = field;
    s.TableName = table;
    return s;
}

TEST(RctSections, FieldAndTableNames)
{
    // A table text such as "tMaterial[Code]" gives "tMaterial" as the table. When the source name
    // is asked for, the bracketed column "Code" replaces the field, and an aliased field "a.Name
    // as 名称" gives "a.Name". Otherwise the field's own name or its alias is returned.
    const struct {
        QString field, table;
        bool source;
        QString name, tableName;
    } cases[] = {
        {u"Qty"_s, u""_s, false, u"Qty"_s, u""_s},
        {u"Qty"_s, u"tBill"_s, true, u"Qty"_s, u"tBill"_s},
        {u"ItemCode"_s, u"tMaterial[Code]"_s, true, u"Code"_s, u"tMaterial"_s},
        {u"ItemCode"_s, u"tMaterial[Code]"_s, false, u"ItemCode"_s, u"tMaterial"_s},
        {u"a.Name as 名称"_s, u"tMaterial[Code]"_s, false, u"名称"_s, u"tMaterial"_s},
        {u"a.Name as 名称"_s, u"tMaterial[Code]"_s, true, u"a.Name"_s, u"tMaterial"_s},
    };
    for (const auto& c : cases) {
        const TMstSection s = section(c.field, c.table);
        EXPECT_EQ(SectionFieldName(s, c.source), c.name) << qPrintable(c.field) << c.source;
        EXPECT_EQ(SectionTableName(s), c.tableName) << qPrintable(c.table);
    }
}

TEST(RctSections, LookupParts)
{
    // A key "Field[Part]" returns Part when Field matches the given field after trimming, with
    // case ignored. A key without brackets must equal the field exactly and then returns the
    // source text. An empty key returns nothing.
    const struct {
        QString key, source, field, part;
    } cases[] = {
        {u"ItemCode[ItemName]"_s, u"x"_s, u"ItemCode"_s, u"ItemName"_s},
        {u" itemcode [Model]"_s, u"x"_s, u"ItemCode"_s, u"Model"_s},   // trimmed, case ignored
        {u"ItemCode[ItemName]"_s, u"x"_s, u"CCode"_s, u""_s},
        {u"ItemCode"_s, u"Src"_s, u"ItemCode"_s, u"Src"_s},
        {u"ItemCode"_s, u"Src"_s, u"itemcode"_s, u""_s},              // without brackets: exact
        {u""_s, u"Src"_s, u"ItemCode"_s, u""_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupPart(c.key, c.source, c.field), c.part) << qPrintable(c.key) << " / " << qPrintable(c.field);
}

TEST(RctSections, FindExchangeDeleteAssign)
{
    // A section is found by its field name or by its alias, with case ignored, so "b" and "B" both
    // find "b as B" at index 1, and "X" gives -1.
    TMstSections s;
    for (const QString& n : {u"A"_s, u"b as B"_s, u"C"_s})
        *s.Add() = section(n);
    EXPECT_EQ(FindSectionIndex(s, u"c"_s), 2);
    EXPECT_EQ(FindSectionIndex(s, u"B"_s), 1);
    EXPECT_EQ(FindSectionIndex(s, u"b"_s), 1);   // the alias, in capitals
    EXPECT_EQ(FindSectionIndex(s, u"X"_s), -1);

    // Exchanging 0 and 2 swaps "A" and "C" and keeps the count at 3.
    s.Exchange(0, 2);
    EXPECT_EQ(s.Items(0)->FieldName, u"C"_s);
    EXPECT_EQ(s.Items(2)->FieldName, u"A"_s);
    EXPECT_EQ(s.Count(), 3) << "the temporary item is gone";
    // Indexes outside 0..2 leave the order as it was, so index 1 still holds "b as B".
    s.Exchange(-1, 1);
    s.Exchange(1, 3);
    EXPECT_EQ(s.Items(1)->FieldName, u"b as B"_s);

    TMstSections copy;
    *copy.Add() = section(u"old"_s);
    // Assign drops "old" and takes copies of all three items. Deleting from the copy leaves s with
    // 3, so the copy's items are its own.
    copy.Assign(s);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Items(0)->FieldName, u"C"_s);
    copy.Delete(0);
    EXPECT_EQ(copy.Items(0)->FieldName, u"b as B"_s);
    EXPECT_EQ(s.Count(), 3);
}

TEST(RctSections, ClearStructureKeepsTheSelectStatement)
{
    // ClearStructure empties the sections, the table name and the stored and generated statements
    // but keeps SQLMstSQL, which MstSQL then returns.
    TVXRctStr t;
    FillStockBillStructure(t);
    t.GenMstSQL = u"g"_s;
    t.ClearStructure();
    EXPECT_EQ(t.MstSections().Count(), 0);
    EXPECT_EQ(t.FindSections().Count(), 0);
    EXPECT_TRUE(t.MstTableName.isEmpty());
    EXPECT_TRUE(t.StoredMstSQL().isEmpty());
    EXPECT_TRUE(t.GenMstSQL.isEmpty());
    EXPECT_FALSE(t.SQLMstSQL.isEmpty());
    EXPECT_EQ(t.MstSQL(), t.SQLMstSQL);
}

// ---------------------------------------------------------------------------------------------
// The selection window's conditions (no database)

TEST(RctConditions, OperatorTextsAndValues)
{
    // Each row becomes "t.F op ?" with the value bound by type. "Integer" binds a long long,
    // "Float" a double, "Datetime" a QDate, and 是/否 a bool; varchar text is trimmed (" A1 "
    // becomes "A1"). LIKE operators escape with '!', so "50%" as a prefix binds "50!%%". A quote
    // is bound as it is ("%O'Hara"). An empty operator means equals.
    const TDbDialect sqlite(TDbEngine::SQLite);
    const struct {
        QString op, type, value;
        QString sql;
        QVariant bound;
    } cases[] = {
        {u"等于"_s, u"Varchar"_s, u" A1 "_s, u"t.F = ?"_s, u"A1"_s},
        {u"不等于"_s, u"Char"_s, u"A"_s, u"t.F <> ?"_s, u"A"_s},
        {u"大于"_s, u"Integer"_s, u"5"_s, u"t.F > ?"_s, 5LL},
        {u"小于"_s, u"Float"_s, u"2.5"_s, u"t.F < ?"_s, 2.5},
        {u"小于等于"_s, u"Integer"_s, u"7"_s, u"t.F <= ?"_s, 7LL},
        {u"大于等于"_s, u"Datetime"_s, u"2024-03-01"_s, u"t.F >= ?"_s, QDate(2024, 3, 1)},
        {u"前几位字符为"_s, u"Varchar"_s, u"50%"_s, u"t.F LIKE ? ESCAPE '!'"_s, u"50!%%"_s},
        {u"后几位字符为"_s, u"Varchar"_s, u"O'Hara"_s, u"t.F LIKE ? ESCAPE '!'"_s, u"%O'Hara"_s},
        {u"包含于"_s, u"Varchar"_s, u"a_b"_s, u"t.F LIKE ? ESCAPE '!'"_s, u"%a!_b%"_s},
        {u"等于"_s, u"Boolean"_s, u"是"_s, u"t.F = ?"_s, true},
        {u"等于"_s, u"Boolean"_s, u"否"_s, u"t.F = ?"_s, false},
        {u""_s, u"Varchar"_s, u"x"_s, u"t.F = ?"_s, u"x"_s},
    };
    for (const auto& c : cases) {
        const TSqlCondition cond = RctCondition({{u"t"_s, u"F"_s, c.type, c.op, c.value}}, sqlite);
        EXPECT_EQ(cond.sql(), c.sql) << qPrintable(c.op);
        ASSERT_EQ(cond.values().size(), 1) << qPrintable(c.op);
        EXPECT_EQ(cond.values()[0], c.bound) << qPrintable(c.op);
    }
}

TEST(RctConditions, RowsWithoutValueAreLeftOutAndTheRestJoined)
{
    // Row B holds only spaces, so it is left out; the other rows are joined with "and" and their
    // values keep their order.
    const TSqlCondition cond = RctCondition({{u"t"_s, u"A"_s, u"Varchar"_s, u"等于"_s, u"1"_s},
                                             {u"t"_s, u"B"_s, u"Varchar"_s, u"等于"_s, u"  "_s},
                                             {u"t"_s, u"C"_s, u"Integer"_s, u"大于"_s, u"2"_s}},
                                            TDbDialect(TDbEngine::PostgreSQL));
    EXPECT_EQ(cond.sql(), u"t.A = ? and t.C > ?"_s);
    EXPECT_EQ(cond.values(), (QVariantList{u"1"_s, 2LL}));
    // An empty list of rows gives an empty condition.
    EXPECT_TRUE(RctCondition({}, TDbDialect()).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Against the business database

class RctStr : public RctDbTest {
protected:
    // A stock bill table prepared from its structure, with line numbers.
    void prepare(TVXRctStr& t, bool lineNumbers = true)
    {
        // SetItemIndexField loads the structure stored under the code and opens the table, with or
        // without line numbers.
        t.SetItemIndexField(kStockBillCode, lineNumbers);
        ASSERT_TRUE(t.Active());
    }
    void addLine(TVXRctStr& t, const QString& bill, const QString& remark)
    {
        // Setting ItemCode to A001 runs its lookups before the record is posted.
        t.Append();
        t.FieldByName(u"BillNo"_s)->SetAsString(bill);
        t.FieldByName(u"ItemCode"_s)->SetAsString(u"A001"_s);
        t.FieldByName(u"Remark"_s)->SetAsString(remark);
        t.Post();
    }
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        // This collects the first column of each row as text, with the values bound to the
        // statement.
        QStringList out;
        auto q = db().exec(sql, values);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    TScriptedSeam seam;
};

TEST_P(RctStr, AStructureGoesThroughTheBlobAndBack)
{
    TVXRctStr written;
    // Sections 2, 4 and 5 and the statement fields are changed so the round trip carries more than
    // the filled defaults. StoreStructure saves them under "Other".
    FillStockBillStructure(written);
    written.MstSections().Items(2)->displaySize = 120;
    written.MstSections().Items(4)->Visible = false;
    written.MstSections().Items(5)->RightField = u"成本"_s;
    written.GenMstSQL = u"select 1"_s;
    written.ConditionRemark = u"按单号"_s;
    StoreStructure(written, u"Other"_s);

    TVXRctStr read;
    read.LoadStructure(u"Other"_s);
    EXPECT_EQ(read.RctCode(), u"Other"_s);
    ASSERT_EQ(read.MstSections().Count(), written.MstSections().Count());
    for (int i = 0; i < read.MstSections().Count(); ++i)
        EXPECT_EQ(*read.MstSections().Items(i), *written.MstSections().Items(i)) << i;
    ASSERT_EQ(read.FindSections().Count(), 1);
    EXPECT_EQ(*read.FindSections().Items(0), *written.FindSections().Items(0));
    EXPECT_EQ(read.MstTableName, u"tStockBill"_s);
    EXPECT_EQ(read.SQLMstSQL, written.SQLMstSQL);
    // After loading, StoredMstSQL returns the select statement that was written.
    EXPECT_EQ(read.StoredMstSQL(), written.SQLMstSQL);
    EXPECT_EQ(read.GenMstSQL, u"select 1"_s);
    EXPECT_EQ(read.ConditionRemark, u"按单号"_s);

    // Another code's row is untouched; a code without a row is not created.
    TVXRctStr bill;
    bill.LoadStructure(kStockBillCode);
    // The stock bill's own structure still has displaySize 0 after "Other" was written with 120.
    EXPECT_EQ(bill.MstSections().Items(2)->displaySize, 0);
    written.SaveStructure(u"Nowhere"_s);
    // Saving under a code with no row adds none: the table keeps its two rows, the stock bill and
    // "Other".
    EXPECT_EQ(Count(u"tRctStr"_s), 2);

    // A code nobody stored (typed text is bound) reads an empty structure.
    TVXRctStr none;
    // The code is bound as a value, so this text matches no row and the structure is empty.
    none.LoadStructure(u"x' or '1'='1"_s);
    EXPECT_EQ(none.MstSections().Count(), 0);
}

TEST_P(RctStr, ADamagedStructureRaisesAClearError)
{
    // This stores a blob whose contents cannot be read as a structure.
    db().exec(u"insert into tRctStr (RctCode, RctData) values (?, ?)"_s, {u"Bad"_s, QByteArray("ZVXS\1\0\1\xff\xff\xff\x7f", 11)});
    TVXRctStr t;
    FillStockBillStructure(t);
    try {
        t.LoadStructure(u"Bad"_s);
        FAIL() << "no error";
    } catch (const EVXStreamError& e) {
        EXPECT_TRUE(e.message().contains(u"损坏"_s)) << qPrintable(e.message());
    }
    // The table was filled before the load, so an empty structure afterwards shows the failure
    // left nothing half read.
    EXPECT_EQ(t.MstSections().Count(), 0) << "nothing half read";
}

TEST_P(RctStr, SetItemIndexFieldLabelsAndRequiredFields)
{
    TVXRctStr t;
    prepare(t);
    EXPECT_TRUE(seam.shown.isEmpty()) << qPrintable(seam.texts().join(u'\n'));
    // The prepared stock bill table has 11 fields, with labels taken from the structure; BillNo
    // and ItemCode are required.
    ASSERT_EQ(t.FieldCount(), 11);
    const struct {
        const char16_t* field;
        const char16_t* label;
        bool required;
    } expected[] = {
        {u"BillNo", u"单号", true}, {u"ItemIndex", u"序号", false}, {u"ItemCode", u"编号", true},
        {u"ItemName", u"名称", false}, {u"Price", u"单价", false},
    };
    for (const auto& e : expected) {
        TField* f = t.FieldByName(QString::fromUtf16(e.field));
        EXPECT_EQ(f->DisplayLabel(), QString::fromUtf16(e.label));
        EXPECT_EQ(f->Required(), e.required) << qPrintable(f->FieldName());
    }
    // ItemField holds the line-number field in lower case, and the index that orders by it is
    // named itemidx.
    EXPECT_EQ(t.ItemField, u"itemindex"_s);
    ASSERT_NE(t.CurrentIndex(), nullptr);
    EXPECT_EQ(t.CurrentIndex()->Name().toLower(), u"itemidx"_s);
    // Price is a money column and gets the thousands format, while Qty gets none.
    EXPECT_EQ(t.FieldByName(u"Price"_s)->DisplayFormat(), u"#.##0.00"_s);
    EXPECT_EQ(t.FieldByName(u"Qty"_s)->DisplayFormat(), QString());
    EXPECT_TRUE(t.IsEmpty());

    TVXRctStr plain;
    plain.SetItemIndexField(kStockBillCode, false);
    EXPECT_TRUE(plain.ItemField.isEmpty());
    // Without line numbers there is no item field, and any index left only keeps row order.
    EXPECT_TRUE(plain.CurrentIndex() == nullptr || plain.CurrentIndex()->IsRowOrder());
}

TEST_P(RctStr, SetItemIndexFieldReportsAnEmptyCodeAndABadStatement)
{
    TVXRctStr t;
    // An empty code returns a list whose first text names RctStr, and the table stays closed.
    const QStringList empty = t.SetItemIndexField(QString(), true);
    ASSERT_FALSE(empty.isEmpty());
    EXPECT_EQ(empty[0], u"RctStr 不能为空"_s);
    EXPECT_FALSE(t.Active());

    TVXRctStr bad;
    FillStockBillStructure(bad);
    bad.SQLMstSQL = u"select Nothing from tNoSuchTable"_s;
    StoreStructure(bad, u"Bad"_s);
    TVXRctStr t2;
    // A structure whose statement names a missing table yields exactly one warning that names that
    // table, and the table stays closed.
    const QStringList warnings = t2.SetItemIndexField(u"Bad"_s, true);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(u"tNoSuchTable"_s)) << qPrintable(warnings[0]);
    EXPECT_FALSE(t2.Active());
    // The data side returns what it has to say; the windows show it.
    EXPECT_TRUE(seam.shown.isEmpty()) << qPrintable(seam.texts().join(u'\n'));
}

TEST_P(RctStr, DefaultsOfANewRecord)
{
    TVXRctStr t;
    prepare(t);
    // The clock is fixed, so the 系统时间 default gives 2031-07-09.
    t.Clock = [] { return QDateTime(QDate(2031, 7, 9), QTime(15, 30)); };
    const struct {
        const char16_t* field;
        QString defaultValue;
        QVariant expected;
    } cases[] = {
        {u"Qty", u"1"_s, 1},
        {u"Checked", u"1"_s, true},
        {u"Checked", u"true"_s, true},
        {u"Checked", u"'True'"_s, true},
        {u"Checked", u"0"_s, false},
        {u"Checked", u""_s, false},               // a Boolean field starts false
        {u"Remark", u"'待审'"_s, u"待审"_s},        // quotes go, the text is trimmed
        {u"Remark", u"  x  "_s, u"x"_s},
        {u"InDate", u"系统时间"_s, QDate(2031, 7, 9)},
        {u"Price", u"2.5"_s, QVariant::fromValue(TMoney::fromDouble(2.5))},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.field);
        // Each row sets one default, appends, checks, cancels and clears the default again, so the
        // next row starts clean.
        t.MstSections().Items(FindSectionIndex(t.MstSections(), name))->DefaultValue = c.defaultValue;
        t.Append();
        EXPECT_EQ(t.FieldByName(name)->Value(), c.expected) << qPrintable(name) << " / " << qPrintable(c.defaultValue);
        t.Cancel();
        t.MstSections().Items(FindSectionIndex(t.MstSections(), name))->DefaultValue.clear();
    }
}

TEST_P(RctStr, ADefaultRunsTheFieldsLookup)
{
    TVXRctStr t;
    prepare(t);
    // Item 2 is ItemCode. Its default A002 runs the same lookup as typing would, which fills
    // ItemName with 螺母 and Model with M8.
    t.MstSections().Items(2)->DefaultValue = u"A002"_s;
    t.Append();
    EXPECT_EQ(t.FieldByName(u"ItemName"_s)->AsString(), u"螺母"_s);
    EXPECT_EQ(t.FieldByName(u"Model"_s)->AsString(), u"M8"_s);
}

TEST_P(RctStr, FieldSetTextLooksUpTheFieldsItFeeds)
{
    TVXRctStr t;
    prepare(t);
    QStringList asked;
    // The hook receives the name, the model and the field. Each call is recorded as
    // name|model|field with the field in lower case.
    SetSelectItemNameHook([&](const QString& name, const QString& model, TField* field) {
        asked << name + u"|"_s + model + u"|"_s + field->FieldName().toLower();   // PostgreSQL names columns in lower case
    });
    struct Step {
        const char16_t* field;
        QString text;
        QString itemName, model, py;   // emptied fields read ""
        QString asked;
    };
    // All steps run on one appended record, so fields left alone keep earlier values; step four
    // still shows 无此名 and M6 from the steps before it.
    const Step steps[] = {
        // two columns found
        {u"ItemCode", u" A001 "_s, u"螺丝"_s, u"M6"_s, u""_s, {}},
        // one column found (ItemName feeds PY); the name itself is not looked up again
        {u"ItemName", u"螺母"_s, u"螺母"_s, u"M6"_s, u"LM"_s, {}},
        // nothing found for another field: the fed field becomes null
        {u"ItemName", u"无此名"_s, u"无此名"_s, u"M6"_s, u""_s, {}},
        // nothing found for an item code: the item-name step runs and the rest stays
        {u"ItemCode", u"ZZ9"_s, u"无此名"_s, u"M6"_s, u""_s, u"ZZ9||itemcode"_s},
        // an empty text empties what it feeds
        {u"ItemCode", u""_s, u""_s, u""_s, u""_s, {}},
    };
    t.Append();
    for (const Step& s : steps) {
        asked.clear();
        TField* f = t.FieldByName(QString::fromUtf16(s.field));
        f->SetText(s.text);
        EXPECT_EQ(f->AsString(), s.text) << qPrintable(s.text);
        auto text = [&](const QString& name) { return t.FieldByName(name)->AsString(); };
        EXPECT_EQ(text(u"ItemName"_s), s.itemName) << qPrintable(s.text);
        EXPECT_EQ(text(u"Model"_s), s.model) << qPrintable(s.text);
        EXPECT_EQ(text(u"PY"_s), s.py) << qPrintable(s.text);
        EXPECT_EQ(asked.join(u','), s.asked) << qPrintable(s.text);
    }
    // A quote in the text is only text.
    t.FieldByName(u"ItemCode"_s)->SetText(u"x' or '1'='1"_s);
    EXPECT_EQ(asked.join(u','), u"x' or '1'='1||itemcode"_s);
    t.Cancel();
    SetSelectItemNameHook({});
}

TEST_P(RctStr, ALookupThatFailsGoesToTheHookNotToTheOperator)
{
    TVXRctStr t;
    prepare(t);
    // Item 2 is ItemCode; pointing its table at a missing table makes its lookup statement fail.
    t.MstSections().Items(2)->TableName = u"tNoSuchTable"_s;
    t.Append();
    t.FieldByName(u"ItemCode"_s)->SetText(u"A001"_s);   // no hook: nothing said
    EXPECT_EQ(t.FieldByName(u"ItemCode"_s)->AsString(), u"A001"_s);

    QStringList failures;
    SetLookupErrorHook([&](const QString& text) { failures << text; });
    // With a hook set, the failure text reaches it once, holding the statement and the table name.
    // The checks show the typed text is still kept and nothing is shown.
    t.FieldByName(u"ItemCode"_s)->SetText(u"A002"_s);
    SetLookupErrorHook({});
    t.Cancel();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(u" Select "_s) && failures[0].contains(u"tNoSuchTable"_s)) << qPrintable(failures[0]);
    EXPECT_TRUE(seam.shown.isEmpty()) << qPrintable(seam.texts().join(u'\n'));
}

TEST_P(RctStr, LookupsFeedingEachOtherInARingEnd)
{
    TVXRctStr t;
    prepare(t);
    // Model looks up the item code of its model, which looks up the model again ...
    t.MstSections().Items(4)->TableName = u"tMaterial[Model]"_s;
    t.MstSections().Items(2)->LookupKey = u"Model[ItemCode]"_s;
    t.Append();
    t.FieldByName(u"ItemCode"_s)->SetText(u"A001"_s);
    EXPECT_EQ(t.FieldByName(u"ItemCode"_s)->AsString(), u"A001"_s);
    EXPECT_EQ(t.FieldByName(u"ItemName"_s)->AsString(), u"螺丝"_s);
    EXPECT_EQ(t.FieldByName(u"Model"_s)->AsString(), u"M6"_s);
    t.Cancel();
}

TEST_P(RctStr, LineNumbersFollowInsertsAndDeletes)
{
    TVXRctStr t;
    prepare(t);
    // Four lines get the numbers 1 to 4 in order of entry.
    for (const QString& r : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
        addLine(t, u"B1"_s, r);
    auto lines = [&] {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(u"ItemIndex"_s)->AsString() + t.FieldByName(u"Remark"_s)->AsString();
        return out;
    };
    EXPECT_EQ(lines(), (QStringList{u"1a"_s, u"2b"_s, u"3c"_s, u"4d"_s}));
    t.First();
    t.Next();
    // Deleting the second line renumbers the lines after it, so 3c becomes 2c.
    t.Delete();
    EXPECT_EQ(lines(), (QStringList{u"1a"_s, u"2c"_s, u"3d"_s}));
    t.First();
    t.Delete();
    EXPECT_EQ(lines(), (QStringList{u"1c"_s, u"2d"_s}));
    addLine(t, u"B1"_s, u"e"_s);
    EXPECT_EQ(lines(), (QStringList{u"1c"_s, u"2d"_s, u"3e"_s}));
    // With the controls held the numbers are left for the caller.
    t.First();
    // With controls disabled, the delete leaves the numbers as they were: 2d and 3e stay.
    t.DisableControls();
    t.Delete();
    t.EnableControls();
    EXPECT_EQ(lines(), (QStringList{u"2d"_s, u"3e"_s}));
}

TEST_P(RctStr, BuildWhereBracketsTheCondition)
{
    // B1 has lines with Qty 10 and 1, B2 has Qty 10, and B3 has Qty 1. The condition "either"
    // matches B1 and B3, which is 3 rows. With " where Qty > 5" added, only B1's first line is
    // left, because the condition is bracketed. With no condition there are 2 rows.
    db().exec(u"insert into tStockBill (BillNo, ItemIndex, Qty) values ('B1', 1, 10), ('B1', 2, 1), ('B2', 1, 10), ('B3', 1, 1)"_s);
    TVXRctStr t;
    t.LoadStructure(kStockBillCode);
    const TSqlCondition either(u"BillNo = ? or BillNo = ?"_s, {u"B1"_s, u"B3"_s});
    const struct {
        QString statement;
        TSqlCondition condition;
        int top;
        int rows;
    } cases[] = {
        {{}, either, -1, 3},
        {{}, TSqlCondition(), -1, 4},
        {u" where Qty > 5"_s, either, -1, 1},   // unbracketed, the "or" would take B3 too
        {u" WHERE Qty > 5"_s, TSqlCondition(), -1, 2},
        {{}, either, 2, 2},
        {{}, either, 0, 0},
    };
    const QString base = t.SQLMstSQL;
    for (const auto& c : cases) {
        t.SQLMstSQL = base + c.statement;
        TVXADOQuery q(&db());
        // A top of -1 sets no limit, 2 keeps two rows, and 0 keeps none.
        t.BuildWhere(c.condition, &q, c.top);
        ASSERT_TRUE(q.Active());
        EXPECT_EQ(q.RecordCount(), c.rows) << qPrintable(q.SQL());
    }
}

TEST_P(RctStr, SaveBillInsertsReplacesAndUpdates)
{
    db().exec(u"insert into tStockBill (BillNo, ItemIndex, Remark) values ('B1', 1, 'old'), ('B1', 7, 'old'), ('B2', 1, 'keep')"_s);
    TVXRctStr t;
    prepare(t);
    addLine(t, u"B1"_s, u"a"_s);
    addLine(t, u"B1"_s, u"b"_s);
    t.Edit();
    t.FieldByName(u"Price"_s)->SetAsString(u"3.25"_s);
    t.FieldByName(u"InDate"_s)->SetAsDate(QDate(2030, 1, 2));
    t.FieldByName(u"Checked"_s)->SetAsBoolean(true);
    // Still in edit mode: saving posts first.
    const TSqlCondition bill(u"BillNo=?"_s, {u"B1"_s});
    ASSERT_TRUE(t.SaveBill(bill, false)) << qPrintable(t.SaveBillError());
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(column(u"select Remark from tStockBill where BillNo='B1' order by ItemIndex"_s), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(column(u"select Remark from tStockBill where BillNo='B2'"_s), QStringList{u"keep"_s});
    auto q = db().exec(u"select Price, InDate, Checked from tStockBill where BillNo='B1' and ItemIndex=2"_s);
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 3.25);
    EXPECT_EQ(TDbConnection::toDate(q.value(1)), QDate(2030, 1, 2));
    EXPECT_TRUE(TDbConnection::toBool(q.value(2)));
    EXPECT_EQ(t.FieldByName(u"Remark"_s)->AsString(), u"b"_s) << "the table is back on its record";

    // Update: the current record into the row of the condition.
    t.First();
    t.Edit();
    t.FieldByName(u"Remark"_s)->SetAsString(u"changed"_s);
    t.Post();
    // With true, the current record is written into the row the condition selects.
    ASSERT_TRUE(t.SaveBill(TSqlCondition(u"BillNo=? and ItemIndex=?"_s, {u"B1"_s, 1}), true));
    EXPECT_EQ(column(u"select Remark from tStockBill where BillNo='B1' order by ItemIndex"_s), (QStringList{u"changed"_s, u"b"_s}));

    // Update without a row: the record is added.
    t.Edit();
    t.FieldByName(u"BillNo"_s)->SetAsString(u"B9"_s);
    t.Post();
    // The condition finds no B9 row, so the record is inserted.
    ASSERT_TRUE(t.SaveBill(TSqlCondition(u"BillNo=?"_s, {u"B9"_s}), true));
    EXPECT_EQ(column(u"select Remark from tStockBill where BillNo='B9'"_s), QStringList{u"changed"_s});
}

TEST_P(RctStr, AFailedSaveLeavesNothing)
{
    db().exec(u"insert into tStockBill (BillNo, ItemIndex, Remark) values ('B1', 1, 'old')"_s);
    TVXRctStr t;
    prepare(t);
    addLine(t, u"B1"_s, u"a"_s);
    addLine(t, u"B1"_s, u"b"_s);
    t.Last();
    t.Edit();
    // Both lines now have BillNo B1 and ItemIndex 1, so the second insert fails.
    t.FieldByName(u"ItemIndex"_s)->SetAsInteger(1);   // the second line clashes with the first
    t.Post();
    EXPECT_FALSE(t.SaveBill(TSqlCondition(u"BillNo=?"_s, {u"B1"_s}), false));
    EXPECT_FALSE(t.SaveBillError().isEmpty());
    EXPECT_FALSE(db().inTransaction());
    // The earlier delete is also taken back, and the old row remains.
    EXPECT_EQ(column(u"select Remark from tStockBill"_s), QStringList{u"old"_s}) << "the delete is taken back too";

    // And the connection goes on working.
    t.Edit();
    // With the clash removed, the same connection saves both lines.
    t.FieldByName(u"ItemIndex"_s)->SetAsInteger(2);
    t.Post();
    EXPECT_TRUE(t.SaveBill(TSqlCondition(u"BillNo=?"_s, {u"B1"_s}), false)) << qPrintable(t.SaveBillError());
    EXPECT_EQ(Count(u"tStockBill"_s), 2);
}

TEST_P(RctStr, ConditionsMatchQuotesAndPercentLiterally)
{
    // The expected codes show quote, percent and underscore matched as plain characters. For
    // example, "50%" as a prefix finds P50 but not P500, and "%" as a suffix finds only P50.
    const struct {
        QString op, value;
        QStringList codes;
    } cases[] = {
        {u"等于"_s, u"O'Hara"_s, {u"O1"_s}},
        {u"包含于"_s, u"'"_s, {u"O1"_s}},
        {u"前几位字符为"_s, u"50%"_s, {u"P50"_s}},
        {u"后几位字符为"_s, u"%"_s, {u"P50"_s}},
        {u"包含于"_s, u"0"_s, {u"P50"_s, u"P500"_s}},
        {u"不等于"_s, u"螺丝"_s, {u"A002"_s, u"O1"_s, u"P50"_s, u"P500"_s}},
    };
    for (const auto& c : cases) {
        const TSqlCondition cond =
            RctCondition({{u"tMaterial"_s, u"ItemName"_s, u"Varchar"_s, c.op, c.value}}, db().dialect());
        EXPECT_EQ(column(u"select ItemCode from tMaterial"_s + cond.whereClause() + u" order by ItemCode"_s, cond.values()),
                  c.codes)
            << qPrintable(c.op) << " " << qPrintable(c.value);
    }
}

ZERDO_INSTANTIATE_ENGINES(RctStr);

} // namespace
