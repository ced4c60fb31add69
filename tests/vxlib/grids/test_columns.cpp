/*
 * Tests grid columns (TVXColumn in a TVXDBGridColumns collection) bound through a host interface
 * to a small in-memory data set, the bookmark list of marked records, and the multi-level title
 * tree built from captions split at underscores. TRowsDataSet serves four fields and rows whose
 * bookmarks are ids handed out in order of addition. TTestHost answers every question a column
 * asks with fixed values and counts the notifications the columns send back, so tests compare
 * counters before and after a change. Shape and LineHeight turn a title tree into text and give
 * each caption a fixed height, so expected shapes and heights can be worked out by hand.
 */
#include "uVXDBGrid.h"

#include "uVXColors.h"

#include <QFontMetrics>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A small data set over rows held in memory; bookmarks are the rows' ids.
class TRowsDataSet : public TDataSet {
public:
    // The order of the definitions fixes the field indexes: Name 0, Price 1, LoanTime 2, Note 3.
    // The count of four must match the four values AddRow stores and the four that InternalPost
    // copies.
    TRowsDataSet()
    {
        FieldDefs().Add(QStringLiteral("Name"), ftString, 10);
        FieldDefs().Add(QStringLiteral("Price"), ftCurrency);
        FieldDefs().Add(QStringLiteral("LoanTime"), ftDateTime);
        FieldDefs().Add(QStringLiteral("Note"), ftMemo);
    }
    // Closes while this class's overrides still dispatch; once the base destructor runs, m_rows is
    // already destroyed and virtual calls no longer reach InternalClose here.
    ~TRowsDataSet() override { Close(); }

    void AddRow(const QString& name)
    {
        // Only Name gets a value; Price, LoanTime and Note start as null variants. Ids start at 1
        // and grow, so the fixture's three rows get bookmarks 1, 2 and 3.
        m_rows.push_back({std::vector<QVariant>{name, QVariant(), QVariant(), QVariant()}, m_nextId++});
    }

protected:
    void InternalOpen() override {}
    void InternalClose() override {}
    int InternalRecordCount() const override { return int(m_rows.size()); }
    // Points into the row's own vector, so the pointer stays valid only until that row is posted
    // over or erased.
    const QVariant* InternalRowValues(int row) const override { return m_rows[size_t(row)].values.data(); }
    TBookmark InternalRowBookmark(int row) const override { return m_rows[size_t(row)].id; }
    // Linear search by id; a bookmark of an erased row, or one never handed out, gives -1.
    int InternalBookmarkRow(TBookmark bm) const override
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == bm)
                return int(i);
        return -1;
    }
    // Copies exactly four values. An insert puts a new row at the given place with a fresh id; an
    // edit replaces the values but keeps the id, so bookmarks of edited rows still resolve. The
    // row index is returned unchanged in both cases.
    int InternalPost(int row, bool inserting, const QVariant* values) override
    {
        std::vector<QVariant> v(values, values + 4);
        if (inserting) {
            m_rows.insert(m_rows.begin() + row, {v, m_nextId++});
        } else {
            m_rows[size_t(row)].values = v;
        }
        return row;
    }
    // Later lookups of the erased row's bookmark return -1, because ids are never reused.
    void InternalDelete(int row) override { m_rows.erase(m_rows.begin() + row); }

private:
    struct Row {
        std::vector<QVariant> values;
        // Bookmark of the row; m_nextId only grows, so two rows never share one.
        TBookmark id;
    };
    std::vector<Row> m_rows;
    TBookmark m_nextId = 1;
};

// A grid stand-in: fixed colours and fonts, and a record of what the columns told it.
class TTestHost : public TVXColumnsHost {
public:
    // Null until the fixture's SetUp assigns it; HostLinkActive is false while it is null.
    TDataSet* dataSet = nullptr;
    bool linkActive = true;
    bool titles = true;
    bool readOnly = false;
    QFont font{QStringLiteral("Sans"), 9};
    QFont titleFont{QStringLiteral("Sans"), 12};
    int columnChanges = 0;
    int layouts = 0;
    int repaints = 0;

    TDataSet* HostDataSet() const override { return dataSet; }
    // All three must hold: the switch, an assigned data set and an open one. Clearing any of them
    // makes the columns see an inactive link.
    bool HostLinkActive() const override { return linkActive && dataSet && dataSet->Active(); }
    QColor HostColor() const override { return QColor(208, 243, 255); }
    QColor HostFixedColor() const override { return QColor(255, 227, 170); }
    QFont HostFont() const override { return font; }
    QFont HostTitleFont() const override { return titleFont; }
    int HostDefaultColWidth() const override { return 80; }
    bool HostReadOnly() const override { return readOnly; }
    TImeMode HostImeMode() const override { return imChinese; }
    QString HostImeName() const override { return QStringLiteral("pinyin"); }
    bool HostShowsTitles() const override { return titles; }
    // Each callback only counts; tests read a counter before a change and compare it afterwards.
    void HostColumnChanged(TVXColumn*) override { ++columnChanges; }
    void HostLayoutChanged() override { ++layouts; }
    void HostInvalidate() override { ++repaints; }
};

// Members are built in declaration order (data, host, columns) and destroyed in reverse, so the
// columns go away before the host and the data set they point at.
class Columns : public ::testing::Test {
protected:
    // Three rows get ids 1 to 3 and the data set is opened before the host sees it, so the columns
    // never observe a host whose data set is set but closed.
    void SetUp() override
    {
        data.AddRow(QStringLiteral("甲"));
        data.AddRow(QStringLiteral("乙"));
        data.AddRow(QStringLiteral("丙"));
        data.Open();
        host.dataSet = &data;
    }
    TRowsDataSet data;
    TTestHost host;
    TVXDBGridColumns columns{&host};
};

// The tree as text: "A(B(x,y),C(z)),D".
QString Shape(const THeadTreeNode& node)
{
    // Recurses only into nodes with children: a band "A" holding leaves x and y writes "A(x,y)".
    // The root's own text is never written, only its children.
    QStringList parts;
    for (const auto& c : node.Children())
        parts << (c->ChildCount() ? c->Text + u'(' + Shape(*c) + u')' : c->Text);
    return parts.join(u',');
}

// Every non-empty text is one line of 12 pixels.
int LineHeight(const QString& text, int)
{
    // An empty caption adds no height, so blank title cells do not grow a level.
    return text.isEmpty() ? 0 : 12;
}

} // namespace

// With a null host and no data set to resolve the name, every value comes from the column's own
// fallbacks; the caption and the display name still come from the field name.
TEST(Column, WithoutGridOrFieldTakesTheLibraryDefaults)
{
    TVXDBGridColumns loose(nullptr);
    TVXColumn* c = loose.Add();
    c->SetFieldName(QStringLiteral("Name"));
    EXPECT_EQ(c->Width(), 64);
    EXPECT_EQ(c->Color(), clWindow);
    EXPECT_EQ(c->Alignment(), Qt::AlignLeft);
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("Name"));
    EXPECT_EQ(c->Title()->Color(), clBtnFace);
    EXPECT_EQ(c->ImeMode(), imDontCare);
    EXPECT_EQ(c->DropDownRows(), 7u);
    EXPECT_EQ(c->ButtonStyle(), cbsAuto);
    EXPECT_TRUE(c->Visible());
    EXPECT_TRUE(c->Expanded());
    EXPECT_TRUE(c->TabStop());
    EXPECT_TRUE(c->IsStored());
    EXPECT_FALSE(c->HasPickList());
    EXPECT_EQ(c->DisplayName(), QStringLiteral("Name"));
}

// The field is found without regard to case, and FieldName then reports the field's own spelling.
// The caption is read after the display label changes, so it follows the field live rather than
// copying it at bind time.
TEST_F(Columns, BindsItsFieldByNameInAnyCaseAndTakesItsDefaults)
{
    TVXColumn* name = columns.Add();
    name->SetFieldName(QStringLiteral("name"));
    TVXColumn* price = columns.Add();
    price->SetFieldName(QStringLiteral("PRICE"));
    ASSERT_EQ(name->Field(), data.FindField(QStringLiteral("Name")));
    EXPECT_EQ(name->FieldName(), QStringLiteral("Name"));
    data.FindField(QStringLiteral("Price"))->SetDisplayLabel(QStringLiteral("价格"));
    EXPECT_EQ(price->Title()->Caption(), QStringLiteral("价格"));
    EXPECT_EQ(price->Alignment(), Qt::AlignRight);
    EXPECT_EQ(name->Color(), host.HostColor());
    EXPECT_EQ(name->Title()->Color(), host.HostFixedColor());
    EXPECT_EQ(name->Title()->Font(), host.titleFont);
    EXPECT_EQ(name->ImeMode(), imChinese);
    EXPECT_FALSE(name->ReadOnly());
    data.FindField(QStringLiteral("Name"))->SetReadOnly(true);
    EXPECT_TRUE(name->ReadOnly());

    // Width: the width of "0" times the display width, plus 4; at least the title's width.
    const int zero = QFontMetrics(host.font).horizontalAdvance(u'0');
    // Worked example: if "0" is 7 pixels wide in the grid font, a display width of 10 gives 7 * 10
    // + 4 = 74. Titles are switched off first, so the long caption cannot widen the column yet.
    data.FindField(QStringLiteral("Name"))->SetDisplayWidth(10);
    host.titles = false;
    EXPECT_EQ(name->Width(), zero * 10 + 4);
    name->Title()->SetCaption(QStringLiteral("一个相当长的题目文字一个相当长的题目文字"));
    // With titles shown again, the long caption in the title font plus 4 wins whenever it is wider
    // than the digit-based width.
    host.titles = true;
    const int titleWidth = QFontMetrics(host.titleFont).horizontalAdvance(name->Title()->Caption()) + 4;
    EXPECT_EQ(name->Width(), std::max(zero * 10 + 4, titleWidth));
}

// Closing the data set frees its fields; the column drops the pointer but keeps the name, and
// finds the new field again once the data set reopens.
TEST_F(Columns, AFieldFreedByItsDataSetIsLookedUpAgain)
{
    TVXColumn* c = columns.Add();
    c->SetFieldName(QStringLiteral("Name"));
    TField* before = c->Field();
    ASSERT_NE(before, nullptr);
    data.Close();
    EXPECT_EQ(c->Field(), nullptr);
    EXPECT_EQ(c->FieldName(), QStringLiteral("Name"));
    data.Open();
    EXPECT_EQ(c->Field(), data.FindField(QStringLiteral("Name")));
}

TEST_F(Columns, AssignedValuesOverrideDefaultsUntilRestored)
{
    TVXColumn* c = columns.Add();
    c->SetFieldName(QStringLiteral("Name"));
    // Setting the width to its own default value leaves the width unassigned, so it keeps
    // following the default.
    c->SetWidth(c->DefaultWidth());   // the default itself is not an assignment
    EXPECT_FALSE(c->IsWidthAssigned());
    c->SetWidth(120);
    c->SetColor(clInfoBk);
    c->Title()->SetCaption(QStringLiteral("书名"));
    c->Title()->SetAlignment(Qt::AlignHCenter);
    c->PickList() << QStringLiteral("一") << QStringLiteral("二");
    c->SetButtonStyle(cbsNone);
    EXPECT_EQ(c->Width(), 120);
    EXPECT_EQ(c->Color(), clInfoBk);

    TVXColumn* copy = columns.Add();
    // Assign copies only what was assigned on the source: the font was never set, so the copy's
    // font is still unassigned.
    copy->Assign(*c);
    EXPECT_EQ(copy->FieldName(), QStringLiteral("Name"));
    EXPECT_EQ(copy->Width(), 120);
    EXPECT_EQ(copy->Title()->Caption(), QStringLiteral("书名"));
    EXPECT_EQ(copy->Title()->Alignment(), Qt::AlignHCenter);
    EXPECT_EQ(copy->PickList(), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
    EXPECT_EQ(copy->ButtonStyle(), cbsNone);
    EXPECT_FALSE(copy->IsFontAssigned());

    // RestoreDefaults clears every assignment on this column only; the caption falls back to the
    // field name and the colour to the host's.
    c->RestoreDefaults();
    EXPECT_FALSE(c->IsWidthAssigned());
    EXPECT_FALSE(c->Title()->IsCaptionAssigned());
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("Name"));
    EXPECT_EQ(c->Color(), host.HostColor());
    EXPECT_EQ(c->ButtonStyle(), cbsAuto);
    EXPECT_FALSE(c->HasPickList());
    EXPECT_EQ(copy->Width(), 120);   // the copy keeps its own values
}

// An AddDefault column stores alignment, caption and read-only state on its field rather than on
// itself, so the column's own assigned flag stays false while reading it back returns the field's
// value.
TEST_F(Columns, DefaultColumnsWriteTheirSettingsToTheField)
{
    TVXColumn* c = columns.AddDefault();
    c->SetField(data.FindField(QStringLiteral("Name")));
    c->SetAlignment(Qt::AlignRight);
    c->Title()->SetCaption(QStringLiteral("姓名"));
    c->SetReadOnly(true);
    TField* f = data.FindField(QStringLiteral("Name"));
    EXPECT_EQ(f->Alignment(), Qt::AlignRight);
    EXPECT_EQ(f->DisplayLabel(), QStringLiteral("姓名"));
    EXPECT_TRUE(f->ReadOnly());
    EXPECT_FALSE(c->IsAlignmentAssigned());
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("姓名"));
    // Unbinding a default column forgets the field name.
    c->SetField(nullptr);
    EXPECT_TRUE(c->FieldName().isEmpty());
}

TEST_F(Columns, EllipsisButtonsTakeAGlyphByFieldType)
{
    struct Case {
        const char* field;
        const char* resource;
    };
    // Each case gives a field name and the resource name expected on the glyph for an ellipsis
    // button: date-time, memo and plain string fields each take their own. The last case has no
    // field name and expects a null glyph with no resource text.
    for (const Case c : {Case{"LoanTime", "VXDATEBMP"}, Case{"Note", "VXMEMOBMP"}, Case{"Name", "VXBUTTONBMP"},
                         Case{"", ""}}) {
        SCOPED_TRACE(c.field);
        TVXColumn* col = columns.Add();
        col->SetFieldName(QString::fromLatin1(c.field));
        col->SetButtonStyle(cbsEllipsis);
        EXPECT_EQ(col->Glyph().text(QStringLiteral("resource")), QString::fromLatin1(c.resource));
        EXPECT_EQ(col->Glyph().isNull(), *c.resource == 0);
    }
}

// Adding a default column leaves the state Default. Switching to Customized asks the host for a
// layout and builds one stored column per field, in field order. Switching back to Default removes
// them all.
TEST_F(Columns, CollectionIsDefaultOrCustomisedByItsFirstColumn)
{
    EXPECT_EQ(columns.State(), TVXDBGridColumnsState::Default);
    columns.AddDefault();
    EXPECT_EQ(columns.State(), TVXDBGridColumnsState::Default);
    const int layoutsBefore = host.layouts;
    columns.SetState(TVXDBGridColumnsState::Customized);
    EXPECT_GT(host.layouts, layoutsBefore);
    ASSERT_EQ(columns.Count(), data.FieldCount());
    for (int i = 0; i < columns.Count(); ++i) {
        EXPECT_TRUE(columns[i]->IsStored());
        EXPECT_EQ(columns[i]->Field(), data.Fields(i));
    }
    EXPECT_EQ(columns.State(), TVXDBGridColumnsState::Customized);
    columns.SetState(TVXDBGridColumnsState::Default);
    EXPECT_EQ(columns.Count(), 0);

    // Hiding a column asks for a new layout; a colour only repaints that column.
    TVXColumn* c = columns.Add();
    const int layouts = host.layouts;
    c->SetColor(clInfoBk);
    EXPECT_EQ(host.layouts, layouts);
    c->SetVisible(false);
    EXPECT_EQ(host.layouts, layouts + 1);
    // A hidden column reports a width of -1.
    EXPECT_EQ(c->Width(), -1);
}

// Moving the first default column to index 1 also moves its field to index 1 in the data set. A
// stored column moves only within the collection.
TEST_F(Columns, MovingADefaultColumnMovesItsField)
{
    columns.AddDefault()->SetField(data.Fields(0));
    columns.AddDefault()->SetField(data.Fields(1));
    TField* name = data.Fields(0);
    columns[0]->SetIndex(1);
    EXPECT_EQ(name->Index(), 1);
    TVXColumn* stored = columns.Add();
    stored->SetIndex(0);
    EXPECT_EQ(columns.IndexOf(stored), 0);
}

// Reading CurrentRow before the link is active raises. Marks are kept in data set order, not in
// the order they are made: marking row 2 and then row 0 gives items row 0, row 2. Marking the same
// row twice keeps one entry. Find on the unmarked middle row fails and sets index to 1, the place
// it would take. Each change repaints, so there are at least three repaints. Switching the link
// off drops every mark, and CurrentRow raises again with the same message.
TEST_F(Columns, BookmarkListKeepsEachMarkedRecordOnceInDataSetOrder)
{
    TBookmarkList marks(&host);
    EXPECT_THROW(marks.CurrentRow(), EDatabaseError);
    marks.SetLinkActive(true);
    data.Last();
    marks.SetCurrentRowSelected(true);
    data.First();
    marks.SetCurrentRowSelected(true);
    marks.SetCurrentRowSelected(true);
    ASSERT_EQ(marks.Count(), 2);
    EXPECT_EQ(marks.Items(0), data.RowBookmark(0));
    EXPECT_EQ(marks.Items(1), data.RowBookmark(2));
    EXPECT_TRUE(marks.CurrentRowSelected());
    int index = -1;
    EXPECT_FALSE(marks.Find(data.RowBookmark(1), index));
    EXPECT_EQ(index, 1);
    marks.SetCurrentRowSelected(false);
    EXPECT_FALSE(marks.CurrentRowSelected());
    EXPECT_EQ(marks.Count(), 1);
    EXPECT_GE(host.repaints, 3);
    marks.SetLinkActive(false);
    EXPECT_EQ(marks.Count(), 0);
    try {
        marks.CurrentRow();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
}

TEST(TitleTree, CaptionsGroupIntoBandsByTheirFirstWord)
{
    struct Case {
        const char* what;
        QStringList captions;
        const char* shape;
        int titleHeight;
    };
    // Captions split at '_' into levels, and adjacent captions sharing a leading part share one
    // band. A prefix that comes back after another caption starts a new band, and an A nested
    // under X never merges with a top-level A. With 12-pixel lines each level takes 12 + 5 = 17
    // pixels and the whole title one less: one level 16, two levels 33, three levels 50.
    const Case cases[] = {
        {"single level", {u"页数"_s, u"书名"_s}, "页数,书名", 12 + 5 - 1},
        {"two levels", {u"出版_社名"_s, u"出版_地点"_s, u"页数"_s}, "出版(社名,地点),页数", 2 * 17 - 1},
        {"three levels", {u"A_B_x"_s, u"A_B_y"_s, u"A_C_z"_s}, "A(B(x,y),C(z))", 3 * 17 - 1},
        {"a prefix that returns later starts a new band", {u"A_x"_s, u"B"_s, u"A_y"_s}, "A(x),B,A(y)", 2 * 17 - 1},
        {"a run stops at a leaf under another band", {u"X_A_p"_s, u"A_q"_s}, "X(A(p)),A(q)", 3 * 17 - 1},
        {"mixed depths", {u"X_A_p"_s, u"A_q_r"_s, u"A_s"_s}, "X(A(p)),A(q(r),s)", 3 * 17 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THeadTreeNode root(QStringLiteral("根接点"), 0, 10);
        QList<TTitleCaption> captions;
        for (const QString& text : c.captions)
            captions.append({text, 60});
        // One leaf per caption, whatever the depth, so leaves line up with the columns in order.
        const auto leaves = BuildTitleTree(root, captions, 30);
        EXPECT_EQ(leaves.size(), size_t(c.captions.size()));
        EXPECT_EQ(Shape(root), QString::fromUtf8(c.shape));
        EXPECT_EQ(MeasureTitleTree(root, LineHeight), c.titleHeight);
    }
}

// The band spans both of its columns plus the one-pixel line between them: 80 + 50 + 1 = 131.
TEST(TitleTree, BandsSpanTheirColumnsAndLeavesReachTheBottom)
{
    THeadTreeNode root(QStringLiteral("根接点"), 0, 10);
    const auto leaves = BuildTitleTree(root, {{QStringLiteral("出版_社名"), 80}, {QStringLiteral("出版_地点"), 50},
                                              {QStringLiteral("页数"), 40}},
                                       30);
    MeasureTitleTree(root, LineHeight);
    THeadTreeNode* band = root.Child();
    ASSERT_EQ(band->Text, QStringLiteral("出版"));
    EXPECT_EQ(band->Width, 80 + 50 + 1);
    EXPECT_EQ(band->Height, 17);
    EXPECT_EQ(leaves[0]->Host(), band);
    EXPECT_EQ(leaves[0]->Height, 17);
    // The leaf without a band spans both levels: 2 * 17 = 34. The leaves under the band take only
    // the lower 17.
    EXPECT_EQ(leaves[2]->Height, 34);   // spans the whole title
    // Siblings form a ring.
    EXPECT_EQ(band->Next(), leaves[2]);
    EXPECT_EQ(leaves[2]->Next(), band);
}

// A hidden column is skipped before grouping, so it gets no leaf and the visible columns on either
// side still share one band. The two leaves map to columns 0 and 2.
TEST_F(Columns, HiddenColumnsGetNoLeafAndDoNotSplitABand)
{
    for (const char* caption : {"借阅_日期", "借阅_隐藏", "借阅_读者"}) {
        TVXColumn* c = columns.Add();
        c->Title()->SetCaption(QString::fromUtf8(caption));
    }
    columns[1]->SetVisible(false);
    THeadTreeNode root(QStringLiteral("根接点"), 0, 10);
    const auto leaves = BuildTitleTree(root, columns, 30);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[1].Column, columns[2]);
    EXPECT_EQ(Shape(root), QStringLiteral("借阅(日期,读者)"));
}

// Each failing call raises EHeadTreeError with a message of its own. The lambda returns an empty
// string when nothing is thrown, so a call that does not raise fails its comparison.
TEST(TitleTree, OperationsOnNodesOutsideTheTreeRaise)
{
    THeadTreeNode root(QStringLiteral("根接点"), 0, 10);
    THeadTreeNode stray(QStringLiteral("外"), 0, 10);
    THeadTreeNode* a = root.AddChild(&root, QStringLiteral("a"), 10, 10);
    THeadTreeNode* b = root.AddSibling(a, QStringLiteral("b"), 10, 10);
    EXPECT_EQ(a->Next(), b);
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const EHeadTreeError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { root.AddChild(&stray, QString(), 0, 0); }), QStringLiteral("Node not in Tree"));
    EXPECT_EQ(message([&] { root.AddSibling(&stray, QString(), 0, 0); }), QStringLiteral("外结点不存在"));
    EXPECT_EQ(message([&] { root.Group(b, a, 20, QStringLiteral("g")); }), QStringLiteral("a结点没找到"));
    EXPECT_EQ(message([&] { root.Group(&stray, a, 20, QStringLiteral("g")); }), QStringLiteral("Node not in Tree"));
}
