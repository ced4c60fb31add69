// The dataset layer itself (uDataSet), driven through a memory table: field values and text
// conversions, display properties and hooks, data links with their window and notifications,
// field data links, controls disabled, data source events.

#include "DataTestHelpers.h"
#include "uVxMemTable.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// A link that records its notifications.
class TRecordingLink : public TDataLink {
public:
    // Each notification appends one line in arrival order, so tests either take entries from the
    // front or compare the whole list after clearing it.
    QStringList log;

protected:
    // The flag is formatted as an integer, so activation logs "active 1" and deactivation "active
    // 0".
    void ActiveChanged() override { log << QStringLiteral("active %1").arg(Active()); }
    void DataSetChanged() override { log << QStringLiteral("changed"); }
    void DataSetScrolled(int distance) override { log << QStringLiteral("scrolled %1").arg(distance); }
    void EditingChanged() override { log << QStringLiteral("editing %1").arg(Editing()); }
    void LayoutChanged() override { log << QStringLiteral("layout"); }
    // A null field means the whole record changed and is logged as "-"; a single field change logs
    // that field's name.
    void RecordChanged(TField* field) override { log << QStringLiteral("record %1").arg(field ? field->FieldName() : QStringLiteral("-")); }
    void UpdateData() override { log << QStringLiteral("update"); }
    void RowsInserted(int row, int count) override { log << QStringLiteral("inserted %1 %2").arg(row).arg(count); }
    void RowsRemoved(int row, int count) override { log << QStringLiteral("removed %1 %2").arg(row).arg(count); }
    void RowMoved(int from, int to) override { log << QStringLiteral("moved %1 %2").arg(from).arg(to); }
};

void makeTypes(TVxMemTable& t)
{
    t.FieldDefs().Add(QStringLiteral("S"), ftString, 8);
    t.FieldDefs().Add(QStringLiteral("I"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Sm"), ftSmallint);
    t.FieldDefs().Add(QStringLiteral("W"), ftWord);
    t.FieldDefs().Add(QStringLiteral("L"), ftLargeint);
    t.FieldDefs().Add(QStringLiteral("F"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("C"), ftCurrency);
    t.FieldDefs().Add(QStringLiteral("D"), ftDate);
    t.FieldDefs().Add(QStringLiteral("T"), ftTime);
    t.FieldDefs().Add(QStringLiteral("DT"), ftDateTime);
    t.FieldDefs().Add(QStringLiteral("B"), ftBoolean);
    t.FieldDefs().Add(QStringLiteral("M"), ftMemo);
    t.FieldDefs().Add(QStringLiteral("Bl"), ftBlob);
    t.Open();
}
} // namespace

// Type names are matched with case: "SmallInt" resolves but "smallint" gives ftUnknown.
// SplitFieldNames trims each part and drops empty ones, so " A; B;;C " yields three names.
TEST(DataSet, FieldTypesAndTypeNames)
{
    EXPECT_EQ(FieldTypeName(ftCursor), QStringLiteral("Cursor"));
    EXPECT_EQ(FieldTypeName(ftLargeint), QStringLiteral("LargeInt"));
    EXPECT_EQ(FieldTypeName(ftFMTBcd), QStringLiteral("FMTBcdField"));
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("SmallInt")), ftSmallint);
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("smallint")), ftUnknown);
    EXPECT_TRUE(IsBlobType(ftMemo));
    EXPECT_FALSE(IsBlobType(ftString));
    EXPECT_EQ(SplitFieldNames(QStringLiteral(" A; B;;C ")), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

// Every field type compares through the one comparison: by value where the type has an order,
// equal otherwise; null below everything. (A type missing from one of two lists that called each
// other once recursed without end.)
TEST(DataSet, EveryTypeComparesWithoutRecursing)
{
    // For each case, low must sort strictly before high under that field type.
    struct Case {
        TFieldType type;
        QVariant low, high;
    };
    const QDate day(2026, 3, 1);
    const Case cases[] = {
        {ftString, QStringLiteral("a"), QStringLiteral("b")},
        {ftInteger, 1, 2},
        {ftLargeint, qlonglong(1), qlonglong(2)},
        {ftFloat, 1.5, 2.5},
        {ftCurrency, QVariant::fromValue(TMoney::fromUnits(1)), QVariant::fromValue(TMoney::fromUnits(2))},
        {ftDate, day, day.addDays(1)},
        {ftTime, QTime(8, 0), QTime(9, 0)},
        {ftDateTime, QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(9, 0))},
        {ftTimeStamp, QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(9, 0))},
        {ftBoolean, false, true},
    };
    // Each ordered type is checked four ways: low before high, high after low, a value equal to
    // itself, and a null QVariant before low.
    for (const Case& c : cases) {
        EXPECT_LT(CompareFieldValues(c.type, c.low, c.high), 0) << FieldTypeName(c.type).toStdString();
        EXPECT_GT(CompareFieldValues(c.type, c.high, c.low), 0) << FieldTypeName(c.type).toStdString();
        EXPECT_EQ(CompareFieldValues(c.type, c.low, c.low), 0) << FieldTypeName(c.type).toStdString();
        EXPECT_LT(CompareFieldValues(c.type, QVariant(), c.low), 0) << FieldTypeName(c.type).toStdString();
    }
    // Types without an order compare equal.
    for (int t = ftUnknown; t <= ftFMTBcd; ++t) {
        // Blob kinds other than the three memo kinds are left out of the ordering, so two
        // different byte arrays compare as 0.
        if (IsBlobType(TFieldType(t)) && t != ftMemo && t != ftFmtMemo && t != ftOraClob) {
            EXPECT_EQ(CompareFieldValues(TFieldType(t), QByteArray("a"), QByteArray("b")), 0) << t;
        }
    }
    // Structured and opaque types compare equal even for different values such as 1 and 2.
    for (TFieldType t : {ftUnknown, ftCursor, ftADT, ftArray, ftReference, ftDataSet, ftVariant, ftInterface, ftIDispatch})
        EXPECT_EQ(CompareFieldValues(t, 1, 2), 0) << t;
}

TEST(DataSet, ValuesAndTextConversions)
{
    TVxMemTable t;
    makeTypes(t);
    t.Append();
    auto f = [&](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
    f("S")->SetAsString(QStringLiteral("图书馆管理系统软件"));
    EXPECT_EQ(f("S")->AsString(), QStringLiteral("图书馆管理系统软")); // cut to 8 characters
    // Integer text is trimmed before parsing, and the stored variant is a plain Int rather than a
    // wider type.
    f("I")->SetAsString(QStringLiteral(" 42 "));
    EXPECT_EQ(f("I")->AsInteger(), 42);
    EXPECT_EQ(f("I")->Value().typeId(), QMetaType::Int);
    EXPECT_EQ(ErrorText([&] { f("I")->SetAsString(QStringLiteral("4x")); }),
              QStringLiteral("字段“I”的值“4x”不是有效的整数"));
    // A smallint value is range-checked on assignment, and 40000 is above 32767, so the error
    // message names both bounds.
    EXPECT_EQ(ErrorText([&] { f("Sm")->SetAsInteger(40000); }),
              QStringLiteral("字段“Sm”的值 40000 超出范围（-32768 到 32767）"));
    EXPECT_THROW(f("W")->SetAsInteger(-1), EDatabaseError);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so reading back every
    // digit shows the largeint path never passes through floating point.
    f("L")->SetAsString(QStringLiteral("9007199254740993"));
    EXPECT_EQ(f("L")->AsLargeInt(), 9007199254740993LL);
    f("F")->SetAsString(QStringLiteral("1.5e3"));
    EXPECT_DOUBLE_EQ(f("F")->AsFloat(), 1500.0);
    // Currency is held in units with four decimal places, so 0.1 is 1000 units. The float sum 0.1
    // + 0.2 rounds to 3000 units, AsString keeps all four decimals ("12.3456"), and DisplayText
    // rounds to two ("12.35").
    f("C")->SetAsString(QStringLiteral("0.1"));
    EXPECT_EQ(f("C")->AsMoney(), TMoney::fromUnits(1000));
    f("C")->SetAsFloat(0.1 + 0.2);
    EXPECT_EQ(f("C")->AsMoney(), TMoney::fromUnits(3000));
    EXPECT_EQ(f("C")->DisplayText(), QStringLiteral("0.30"));
    f("C")->SetAsString(QStringLiteral("12.3456"));
    EXPECT_EQ(f("C")->AsString(), QStringLiteral("12.3456"));
    EXPECT_EQ(f("C")->DisplayText(), QStringLiteral("12.35"));
    // The display format adds grouping and a suffix only to DisplayText. Text, the edit form,
    // stays ungrouped with two decimals.
    f("C")->SetDisplayFormat(QStringLiteral("#,##0.00元"));
    f("C")->SetAsInteger(1234567);
    EXPECT_EQ(f("C")->DisplayText(), QStringLiteral("1,234,567.00元"));
    EXPECT_EQ(f("C")->Text(), QStringLiteral("1234567.00"));
    // Dates accept slashes and unpadded parts, and display as yyyy-MM-dd until a format is set. An
    // impossible day such as February 30 is refused instead of being rolled forward.
    f("D")->SetAsString(QStringLiteral("2026/3/1"));
    EXPECT_EQ(f("D")->AsDate(), QDate(2026, 3, 1));
    EXPECT_EQ(f("D")->DisplayText(), QStringLiteral("2026-03-01"));
    f("D")->SetDisplayFormat(QStringLiteral("yyyy年M月d日"));
    EXPECT_EQ(f("D")->DisplayText(), QStringLiteral("2026年3月1日"));
    EXPECT_EQ(ErrorText([&] { f("D")->SetAsString(QStringLiteral("2026-02-30")); }), QStringLiteral("“2026-02-30”不是有效的日期"));
    // A date-time assigned to a date field keeps only the date part.
    f("D")->SetValue(QDateTime(QDate(2026, 5, 6), QTime(7, 8)));
    EXPECT_EQ(f("D")->AsDate(), QDate(2026, 5, 6));
    f("T")->SetAsString(QStringLiteral("8:05"));
    EXPECT_EQ(f("T")->AsTime(), QTime(8, 5));
    f("DT")->SetAsString(QStringLiteral("2026-01-02 03:04:05"));
    EXPECT_EQ(f("DT")->AsDateTime(), WallDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // The plain boolean text "是" reads as true. After SetDisplayValues the text before the
    // semicolon is the true text and the text after it the false text, used both for display and
    // for parsing.
    f("B")->SetAsString(QStringLiteral("是"));
    EXPECT_TRUE(f("B")->AsBoolean());
    f("B")->SetDisplayValues(QStringLiteral("已付;未付"));
    EXPECT_EQ(f("B")->DisplayText(), QStringLiteral("已付"));
    f("B")->SetAsString(QStringLiteral("未付"));
    EXPECT_FALSE(f("B")->AsBoolean());
    f("M")->SetAsString(QStringLiteral("多行\n文本"));
    EXPECT_EQ(f("M")->DisplayText(), QStringLiteral("多行\n文本"));
    // Bytes including 0x00 and 0xff come back unchanged, while DisplayText shows only a
    // placeholder.
    f("Bl")->SetAsBytes(QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(f("Bl")->AsBytes(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(f("Bl")->DisplayText(), QStringLiteral("(BLOB)"));
    // Empty text is null for non-text types, empty for text.
    f("I")->SetAsString(QString());
    EXPECT_TRUE(f("I")->IsNull());
    f("S")->SetAsString(QString());
    EXPECT_FALSE(f("S")->IsNull());
    // The values survive Post. A null integer then reads as 0 and as an empty string.
    t.Post();
    EXPECT_EQ(f("L")->AsLargeInt(), 9007199254740993LL);
    EXPECT_TRUE(f("I")->IsNull());
    EXPECT_EQ(f("I")->AsInteger(), 0);
    EXPECT_EQ(f("I")->AsString(), QString());
}

TEST(DataSet, DisplayPropertiesAndHooks)
{
    TVxMemTable t;
    makeTypes(t);
    // FieldByName and FindField differ on a missing name: FindField returns nullptr, while
    // FieldByName throws, as the closed-dataset test shows.
    TField* s = t.FieldByName(QStringLiteral("s"));   // names ignore case
    EXPECT_EQ(s->FieldName(), QStringLiteral("S"));
    EXPECT_EQ(t.FindField(QStringLiteral("nope")), nullptr);
    EXPECT_EQ(s->DisplayLabel(), QStringLiteral("S"));
    // For a string field the display width equals the declared size. FieldNo counts from 1 and
    // Index from 0.
    EXPECT_EQ(s->DisplayWidth(), 8);
    EXPECT_EQ(s->Alignment(), Qt::AlignLeft);
    EXPECT_EQ(t.FieldByName(QStringLiteral("C"))->Alignment(), Qt::AlignRight);
    EXPECT_EQ(s->Size(), 8);
    EXPECT_EQ(s->FieldNo(), 1);
    EXPECT_EQ(s->Index(), 0);
    EXPECT_TRUE(s->Visible());
    // IsValidChar on an integer field accepts digits and rejects letters.
    EXPECT_TRUE(t.FieldByName(QStringLiteral("I"))->IsValidChar(u'7'));
    EXPECT_FALSE(t.FieldByName(QStringLiteral("I"))->IsValidChar(u'x'));
    s->SetEditMask(QStringLiteral(">LLL"));
    EXPECT_EQ(s->EditMask(), QStringLiteral(">LLL"));
    QStringList log;
    // OnValidate runs before a value is accepted. Throwing from it leaves the previous value in
    // place, and OnChange is not called for the refused value.
    s->OnValidate = [&](TField* f) {
        log << QStringLiteral("validate %1").arg(f->AsString());
        if (f->AsString() == u"bad")
            throw EDatabaseError(QStringLiteral("refused"));
    };
    s->OnChange = [&](TField* f) { log << QStringLiteral("change %1").arg(f->AsString()); };
    // The display flag distinguishes DisplayText, which is wrapped in angle brackets, from Text,
    // which is not.
    s->OnGetText = [](TField* f, QString& text, bool display) { text = (display ? QStringLiteral("<%1>") : QStringLiteral("%1")).arg(f->AsString()); };
    // Only SetText goes through OnSetText. Here it upper-cases the text and assigns it once, which
    // is why the log holds one validate/change pair for "ABC".
    s->OnSetText = [](TField* f, const QString& text) { f->SetAsString(text.toUpper()); };
    t.Append();
    s->SetText(QStringLiteral("abc"));
    EXPECT_EQ(s->AsString(), QStringLiteral("ABC"));
    EXPECT_EQ(s->DisplayText(), QStringLiteral("<ABC>"));
    EXPECT_EQ(s->Text(), QStringLiteral("ABC"));
    // SetAsString bypasses OnSetText, so the validator sees "bad" in lower case and refuses it.
    EXPECT_THROW(s->SetAsString(QStringLiteral("bad")), EDatabaseError);
    EXPECT_EQ(s->AsString(), QStringLiteral("ABC"));
    EXPECT_EQ(log, (QStringList{u"validate ABC"_s, u"change ABC"_s, u"validate bad"_s}));
    t.Post();
    // Reordering fields.
    s->SetIndex(2);
    EXPECT_EQ(t.Fields(2), s);
    EXPECT_EQ(t.GetFieldNames().first(), QStringLiteral("I"));
}

TEST(DataSet, OldValuesAndModified)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("A"), ftInteger);
    t.Open();
    t.AppendRecord({1});
    // Modified stays false right after Edit and becomes true only once a field is assigned.
    t.Edit();
    EXPECT_FALSE(t.Modified());
    t.Fields(0)->SetAsInteger(2);
    EXPECT_TRUE(t.Modified());
    // While editing, OldValue and CurValue both still hold the posted 1, and only the edit buffer
    // holds 2.
    EXPECT_EQ(t.Fields(0)->OldValue().toInt(), 1);
    EXPECT_EQ(t.Fields(0)->CurValue().toInt(), 1);
    EXPECT_EQ(t.Fields(0)->AsInteger(), 2);
    // Cancel drops the edit buffer and restores the posted value.
    t.Cancel();
    EXPECT_EQ(t.Fields(0)->AsInteger(), 1);
    // SetFields writes the current record's values in one call from browse state.
    t.SetFields({5});
    EXPECT_EQ(t.Fields(0)->AsInteger(), 5);
    // Edit on an empty dataset inserts.
    t.EmptyTable();
    t.Edit();
    EXPECT_EQ(t.State(), dsInsert);
    t.Cancel();
}

TEST(DataSet, LinksFollowTheDataSetWithAWindow)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("A"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("N"), ftString, 10);
    t.Open();
    for (int i = 1; i <= 20; ++i)
        t.AppendRecord({i, QStringLiteral("r%1").arg(i)});
    t.First();
    TDataSource src;
    TRecordingLink link;
    // The buffer count sets the window size to five rows. The link stays inactive until its source
    // has a dataset.
    link.SetBufferCount(5);
    link.SetDataSource(&src);
    EXPECT_FALSE(link.Active());
    // Activation fills the window from the first of the 20 rows, so RecordCount is 5 with the
    // cursor at window row 0.
    src.SetDataSet(&t);
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.log.takeFirst(), QStringLiteral("active 1"));
    EXPECT_EQ(link.RecordCount(), 5);
    EXPECT_EQ(link.ActiveRecord(), 0);

    // Scrolling inside the window does not move it; beyond it, it moves by the distance.
    t.MoveBy(3);
    EXPECT_EQ(link.log.takeFirst(), QStringLiteral("scrolled 0"));
    EXPECT_EQ(link.ActiveRecord(), 3);
    // From dataset row 3, MoveBy(4) reaches row 7. That is beyond window rows 0 to 4, so the
    // window slides by 7 − 4 = 3 to start at row 3, and the cursor sits at window row 4.
    t.MoveBy(4);
    EXPECT_EQ(link.log.takeFirst(), QStringLiteral("scrolled 3"));
    EXPECT_EQ(link.FirstRow(), 3);
    EXPECT_EQ(link.ActiveRecord(), 4);
    // Last reaches row 19. The window must end there, so it starts at 19 − 4 = 15, a shift of 15 −
    // 3 = 12.
    t.Last();
    EXPECT_EQ(link.log.takeFirst(), QStringLiteral("scrolled 12"));
    EXPECT_EQ(link.FirstRow(), 15);
    // Drawing another row of the window.
    link.SetActiveRecord(1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("A"))->AsInteger(), 17);
    link.SetActiveRecord(link.CursorRecord());
    EXPECT_EQ(t.FieldByName(QStringLiteral("A"))->AsInteger(), 20);
    {
        // While the scope lives, fields read the given dataset row (row 0, A = 1). On exit they
        // return to the cursor row.
        TDisplayRowScope scope(&t, 0);
        EXPECT_EQ(t.FieldByName(QStringLiteral("A"))->AsInteger(), 1);
    }
    EXPECT_EQ(t.FieldByName(QStringLiteral("A"))->AsInteger(), 20);

    // Editing, field changes, update data, post.
    link.log.clear();
    // Edit through the link reports the state change first, then a whole-record change.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(link.log, (QStringList{u"editing 1"_s, u"record -"_s}));
    link.log.clear();
    t.FieldByName(QStringLiteral("N"))->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(link.log, (QStringList{u"record N"_s}));
    link.log.clear();
    // Post asks links to UpdateData before leaving edit state, then reports the state change and a
    // whole-record change.
    t.Post();
    EXPECT_EQ(link.log, (QStringList{u"update"_s, u"editing 0"_s, u"record -"_s}));

    // Insert and cancel, delete.
    link.log.clear();
    t.First();
    // Inserting at the first row is reported as one row at window row 0. The window stays full at
    // five rows.
    t.Insert();
    EXPECT_TRUE(link.log.contains(QStringLiteral("inserted 0 1")));
    EXPECT_EQ(link.RecordCount(), 5);
    link.log.clear();
    t.Cancel();
    EXPECT_TRUE(link.log.contains(QStringLiteral("removed 0 1")));
    link.log.clear();
    // Delete is reported as a single removal at window row 0, and the dataset drops from 20 rows
    // to 19.
    t.Delete();
    EXPECT_EQ(link.log, (QStringList{u"removed 0 1"_s}));
    EXPECT_EQ(t.RecordCount(), 19);

    // Layout and read-only links.
    link.log.clear();
    // Hiding a field is reported as a layout change.
    t.FieldByName(QStringLiteral("N"))->SetVisible(false);
    EXPECT_EQ(link.log, (QStringList{u"layout"_s}));
    // A read-only link refuses Edit and does not move the dataset out of browse state.
    link.SetReadOnly(true);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(t.State(), dsBrowse);

    // Controls disabled: nothing until enabled, then one change.
    link.log.clear();
    // While controls are disabled no notification reaches the link. EnableControls then sends a
    // single "changed" in place of everything missed.
    t.DisableControls();
    t.Next();
    t.Next();
    t.Edit();
    t.FieldByName(QStringLiteral("A"))->SetAsInteger(99);
    t.Post();
    EXPECT_TRUE(link.log.isEmpty());
    t.EnableControls();
    EXPECT_EQ(link.log, (QStringList{u"changed"_s}));

    // Closing deactivates; a destroyed source leaves the link inactive.
    link.log.clear();
    // Closing is reported as deactivation, and reopening reactivates the link without any
    // relinking.
    t.Close();
    EXPECT_EQ(link.log, (QStringList{u"active 0"_s}));
    t.Open();
    EXPECT_TRUE(link.Active());
    TRecordingLink other;
    {
        // Destroying a source clears the link's source and dataset, and removes the source from
        // the dataset's list (from 2 down to 1).
        TDataSource gone(&t);
        other.SetDataSource(&gone);
        EXPECT_TRUE(other.Active());
        EXPECT_EQ(t.DataSources().size(), 2);
    }
    EXPECT_FALSE(other.Active());
    EXPECT_EQ(other.DataSource(), nullptr);
    EXPECT_EQ(other.DataSet(), nullptr);
    EXPECT_EQ(t.DataSources().size(), 1);
    // The data set's further events reach only the links of live sources.
    other.log.clear();
    link.log.clear();
    t.Edit();
    t.FieldByName(QStringLiteral("A"))->SetAsInteger(7);
    t.Post();
    EXPECT_TRUE(other.log.isEmpty());
    EXPECT_FALSE(link.log.isEmpty());

    // Another open dataset on the source: the link sees the first leave and the second come,
    // and follows only the second from then on.
    TVxMemTable second;
    second.FieldDefs().Add(QStringLiteral("B"), ftString, 10);
    second.Open();
    second.AppendRecord({QStringLiteral("b1")});
    link.log.clear();
    // Switching the source to another open dataset deactivates the link for the first dataset and
    // activates it for the second.
    src.SetDataSet(&second);
    EXPECT_EQ(link.log, (QStringList{u"active 0"_s, u"active 1"_s}));
    EXPECT_EQ(link.DataSet(), &second);
    link.log.clear();
    // Moving in the old dataset no longer reaches the link, while appending to the new one does.
    t.Next();
    EXPECT_TRUE(link.log.isEmpty());
    second.AppendRecord({QStringLiteral("b2")});
    EXPECT_FALSE(link.log.isEmpty());
}

TEST(DataSet, DataSourceEventsAndFieldLinks)
{
    TVxMemTable t;
    t.FieldDefs().Add(QStringLiteral("A"), ftInteger);
    t.Open();
    t.AppendRecord({1});
    TDataSource src(&t);
    int dataChanges = 0, stateChanges = 0, updates = 0;
    src.OnDataChange = [&](TDataSource*, TField*) { ++dataChanges; };
    src.OnStateChange = [&](TDataSource*) { ++stateChanges; };
    src.OnUpdateData = [&](TDataSource*) { ++updates; };
    TFieldDataLink fl;
    QString shown;
    QString typed;
    // OnDataChange refreshes the shown text, and OnUpdateData writes the typed text back into the
    // field.
    fl.OnDataChange = [&] { shown = fl.Field() ? fl.Field()->DisplayText() : QString(); };
    fl.OnUpdateData = [&] { fl.Field()->SetAsString(typed); };
    // The name is resolved without case ("a" finds A) once the link has a source with a dataset.
    fl.SetFieldName(QStringLiteral("a"));
    fl.SetDataSource(&src);
    EXPECT_EQ(fl.Field(), t.Fields(0));
    EXPECT_EQ(shown, QStringLiteral("1"));
    EXPECT_TRUE(fl.CanModify());
    // The control edits, then the post writes its text.
    EXPECT_TRUE(fl.Edit());
    typed = QStringLiteral("7");
    // Modified marks the control's text as changed, and on Post the link's OnUpdateData writes "7"
    // into the field before the record is stored.
    fl.Modified();
    t.Post();
    EXPECT_EQ(t.Fields(0)->AsInteger(), 7);
    EXPECT_EQ(shown, QStringLiteral("7"));
    // Only lower bounds are checked, because the exact number of each event depends on the
    // dataset's internal steps.
    EXPECT_GE(updates, 1);
    EXPECT_GE(stateChanges, 2);
    EXPECT_GE(dataChanges, 1);
    // With AutoEdit off, a field link cannot put a browsing dataset into edit state.
    src.SetAutoEdit(false);
    EXPECT_FALSE(fl.Edit());
    // A disabled source reports dsInactive even though the table stays open, and its field links
    // lose their field.
    src.SetEnabled(false);
    EXPECT_FALSE(fl.Active());
    EXPECT_EQ(fl.Field(), nullptr);
    EXPECT_EQ(src.State(), dsInactive);
}

TEST(DataSet, ClosedDataSetErrors)
{
    TVxMemTable t;
    t.SetName(QStringLiteral("tbl"));
    t.FieldDefs().Add(QStringLiteral("A"), ftInteger);
    // Each error message is prefixed with the dataset's name.
    EXPECT_EQ(ErrorText([&] { t.First(); }), QStringLiteral("tbl: Cannot perform this operation on a closed dataset"));
    t.Open();
    EXPECT_EQ(ErrorText([&] { t.Delete(); }), QStringLiteral("tbl: Cannot perform this operation on an empty dataset"));
    EXPECT_EQ(ErrorText([&] { t.FieldByName(QStringLiteral("Z")); }), QStringLiteral("tbl: Field 'Z' not found"));
    EXPECT_EQ(ErrorText([&] { t.AddField(QStringLiteral("X"), ftInteger); }),
              QStringLiteral("tbl: Cannot perform this operation on an open dataset"));
}
