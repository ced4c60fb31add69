// The bill framework's grid routines on a real grid, offscreen, on both engines: the columns a
// structure gives, and the grid's layout saved back into the structure with the question
// scripted.

#include "GuiScript.h"
#include "RctFixture.h"
#include "ScriptedSeam.h"
#include "uVXDBGrid.h"
#include "uVXRctGrid.h"
#include "LookShots.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class RctGrid : public RctDbTest {
protected:
    void SetUp() override
    {
        RctDbTest::SetUp();
        // Nothing is bound when the base fixture skipped the engine or failed while loading the
        // structure.
        if (IsSkipped() || HasFatalFailure())
            return;
        table.SetItemIndexField(kStockBillCode, true);
        ASSERT_TRUE(table.Active());
        source.SetDataSet(&table);
        grid = new TVXDBGrid(&form);
        // A fixed 900×250 geometry keeps column widths and the saved screenshot the same from run
        // to run.
        grid->setGeometry(0, 0, 900, 250);
        grid->SetDataSource(&source);
        ShowActive(form);
    }
    void TearDown() override
    {
        // The grid is deleted while its source is still bound to the table. The table is detached
        // before the base fixture tears the database down.
        delete grid;
        source.SetDataSet(nullptr);
        RctDbTest::TearDown();
    }
    // Looks a section up by field name through FindSectionIndex, the same lookup that the layout
    // test uses on the stored copy.
    TMstSection* sectionOf(const QString& field)
    {
        return table.MstSections().Items(FindSectionIndex(table.MstSections(), field));
    }
    // Lower-cases each field name, so the comparison ignores the case the structure spells them
    // in.
    QStringList columnNames()
    {
        QStringList out;
        for (TVXColumn* c : grid->Columns())
            out << c->FieldName().toLower();
        return out;
    }
    // Matches field names without regard to case; returns null when the grid has no such column.
    TVXColumn* column(const QString& field)
    {
        for (TVXColumn* c : grid->Columns())
            if (c->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                return c;
        return nullptr;
    }

    TScriptedSeam seam;
    TVXRctStr table;
    TDataSource source;
    QWidget form;
    TVXDBGrid* grid = nullptr;
};

TEST_P(RctGrid, ColumnsFromTheStructure)
{
    sectionOf(u"Model"_s)->Visible = false;
    // PY needs the right " 成本 ", padded with spaces. With 成本 among the hidden fields, PY is absent
    // from the expected columns.
    sectionOf(u"PY"_s)->RightField = u" 成本 "_s;
    module.Right.HiddenFields = QStringList{u"成本"_s};
    sectionOf(u"ItemCode"_s)->displaySize = 90;
    sectionOf(u"ItemName"_s)->IsReadOnly = true;   // the name stays editable
    sectionOf(u"Price"_s)->IsReadOnly = true;
    sectionOf(u"Price"_s)->ActionType = u"BPrice"_s;
    sectionOf(u"Remark"_s)->ActionType = u"BWorker"_s;
    sectionOf(u"Remark"_s)->CanNull = false;
    // A section for a field the table lacks gives the "不存在" message and no column.
    table.MstSections().Add()->FieldName = u"Missing"_s;

    BuildGridColumns(grid);
    // The single message shows that no other section raised a complaint.
    EXPECT_EQ(seam.texts(), QStringList{u"Missing不存在!!"_s});
    EXPECT_EQ(columnNames(), (QStringList{u"billno"_s, u"itemindex"_s, u"itemcode"_s, u"itemname"_s, u"qty"_s, u"price"_s,
                                          u"indate"_s, u"checked"_s, u"remark"_s}));
    // CanNull false on a section is expected to make its field Required on the table itself.
    EXPECT_TRUE(table.FieldByName(u"Remark"_s)->Required());
    EXPECT_EQ(column(u"ItemCode"_s)->Width(), 90);
    EXPECT_EQ(column(u"ItemCode"_s)->Title()->Caption(), u"编号"_s);

    // Each row gives a field, the read-only flag, button style and IME control expected for it.
    // The loop stops at the first missing column.
    const struct {
        const char16_t* field;
        bool readOnly;
        TVXColumnButtonStyle button;
        bool ime;
    } cases[] = {
        {u"ItemCode", false, cbsEllipsis, false},   // a selection code
        {u"ItemName", false, cbsAuto, true},
        {u"Qty", false, cbsAuto, false},
        {u"Price", true, cbsAuto, false},           // read-only: no button for its code
        {u"InDate", false, cbsEllipsis, false},     // a date always has one
        {u"Remark", false, cbsEllipsis, false},
        {u"ItemIndex", true, cbsAuto, false},
    };
    for (const auto& c : cases) {
        TVXColumn* col = column(QString::fromUtf16(c.field));
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->ReadOnly(), c.readOnly) << qPrintable(col->FieldName());
        EXPECT_EQ(col->ButtonStyle(), c.button) << qPrintable(col->FieldName());
        EXPECT_EQ(col->IMEControl(), c.ime) << qPrintable(col->FieldName());
    }
    // The item index column gets its own look: centred, bold and 12 points.
    TVXColumn* index = column(u"ItemIndex"_s);
    EXPECT_EQ(index->Alignment(), Qt::AlignCenter);
    EXPECT_TRUE(index->Font().bold());
    EXPECT_EQ(index->Font().pointSize(), 12);

    // On a read-only grid a selection code gives no button.
    seam.clear();
    grid->SetReadOnly(true);
    // A second build on the same grid, with the table passed explicitly, replaces the columns
    // under the grid's new read-only state.
    BuildGridColumns(grid, &table);
    EXPECT_EQ(column(u"ItemCode"_s)->ButtonStyle(), cbsAuto);
    SaveLook(*grid, u"rctgrid.png"_s);
}

TEST_P(RctGrid, TheLayoutGoesBackIntoTheStructure)
{
    BuildGridColumns(grid);
    // Qty first; two columns hidden by the operator; widths changed.
    grid->Columns().Move(6, 0);
    column(u"Remark"_s)->SetVisible(false);
    column(u"Checked"_s)->SetVisible(false);
    column(u"BillNo"_s)->SetWidth(77);
    // The answers are used in question order. The 审核 question for Checked comes first and gets No,
    // so Checked stays visible; the 备注 question for Remark gets Yes.
    seam.answers = {mbNo, mbYes};   // keep Checked, hide Remark

    EXPECT_FALSE(SaveGridLayout(grid, &table, kStockBillCode, true));
    EXPECT_EQ(seam.texts(), (QStringList{u"是否真的要屏蔽字段!审核"_s, u"是否真的要屏蔽字段!备注"_s}));

    TVXRctStr stored;
    stored.LoadStructure(kStockBillCode);
    QStringList order;
    for (int i = 0; i < stored.MstSections().Count(); ++i)
        order << stored.MstSections().Items(i)->FieldName;
    // Moving a column reorders the sections. Hidden columns keep their places, so all eleven
    // sections remain.
    EXPECT_EQ(order, (QStringList{u"Qty"_s, u"BillNo"_s, u"ItemIndex"_s, u"ItemCode"_s, u"ItemName"_s, u"Model"_s,
                                  u"PY"_s, u"Price"_s, u"InDate"_s, u"Checked"_s, u"Remark"_s}));
    // sec reads from `stored` by reference, so after the later LoadStructure it sees the reloaded
    // sections.
    auto sec = [&](const QString& f) { return stored.MstSections().Items(FindSectionIndex(stored.MstSections(), f)); };
    EXPECT_TRUE(sec(u"Checked"_s)->Visible);
    EXPECT_FALSE(sec(u"Remark"_s)->Visible);
    EXPECT_EQ(sec(u"BillNo"_s)->displaySize, 77);
    // Qty's stored size is whatever width the grid gave it, not a fixed number.
    EXPECT_EQ(sec(u"Qty"_s)->displaySize, column(u"Qty"_s)->Width());

    // Without asking nothing is hidden.
    seam.clear();
    // With the last argument false no question is shown, and the visibility from the first save is
    // kept.
    SaveGridLayout(grid, &table, kStockBillCode, false);
    EXPECT_TRUE(seam.shown.isEmpty());
    stored.LoadStructure(kStockBillCode);
    EXPECT_FALSE(sec(u"Remark"_s)->Visible) << "left as the first save stored it";
    EXPECT_TRUE(sec(u"Checked"_s)->Visible);
}

ZERDO_INSTANTIATE_ENGINES(RctGrid);

} // namespace
