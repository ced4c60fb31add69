/*
 * Builds a data-aware grid's columns from a bill structure's sections, writes the grid's column
 * order and widths back into those sections, and shows the framework's messages through the
 * program's message seam. BuildGridColumns reads the sections together with the grid's dataset.
 * When no structure is passed, that dataset doubles as the structure. SaveGridLayout walks the
 * columns, matches each one to a section by field name, and saves the structure under a code. Both
 * functions talk to the operator through RctMessage, whose result is whatever button the seam
 * reports.
 */
#include "uVXRctGrid.h"

#include "uVXDBGrid.h"
#include "uVXRctStr.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// A section is hidden only when a database module exists, its RightField is not blank after
// trimming, and the rights' hidden list names that field, compared case-insensitively. With no
// dmDatabase, nothing is hidden.
bool hiddenByRights(const TMstSection& s)
{
    const QString right = s.RightField.trimmed();
    return dmDatabase && !right.isEmpty() && dmDatabase->Right.HiddenFields.contains(right, Qt::CaseInsensitive);
}

// Date, time, datetime and timestamp fields get the ellipsis button in BuildGridColumns whenever
// the field is modifiable, even on a read-only column.
bool isDateTimeType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

} // namespace

TMsgButton RctMessage(const QString& text, TMsgIcon icon, unsigned buttons, TMsgButton defaultButton, TMsgButton escapeButton)
{
    TMsgBox box;
    box.text = text;
    box.caption = QCoreApplication::applicationName();
    box.icon = icon;
    box.buttons = buttons;
    box.defaultButton = defaultButton;
    box.escapeButton = escapeButton;
    // The caption is the application name. A scripted seam can answer without any dialog
    // appearing, and its answer is returned as given.
    return MsgSeam().message(box);
}

void BuildGridColumns(TVXCustomDBGrid* grid, TVXRctStr* structure)
{
    // With no data source the dataset is null, and no columns are added even when a structure is
    // passed; the grid is still cleared.
    TDataSet* ds = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (!structure)
        structure = dynamic_cast<TVXRctStr*>(ds);
    TVXDBGridColumns& columns = grid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    if (structure && ds) {
        // Editability for the ellipsis rule needs both a writable grid and a modifiable dataset;
        // each column's own read-only flag is folded in below.
        const bool tableEditable = !grid->ReadOnly() && ds->CanModify();
        const TMstSections& sections = structure->MstSections();
        for (int i = 0; i < sections.Count(); ++i) {
            const TMstSection& s = *sections.Items(i);
            if (hiddenByRights(s))
                continue;
            const QString name = SectionFieldName(s);
            TField* field = ds->FindField(name);
            if (!field) {
                RctMessage(name + u"不存在!!"_s, TMsgIcon::Warning);
                continue;
            }
            // Required is set before the Visible check, so a field whose section is invisible must
            // still be filled.
            if (!s.CanNull)
                field->SetRequired(true);
            if (!s.Visible)
                continue;
            TVXColumn* col = columns.Add();
            col->SetFieldName(name);
            col->Title()->SetCaption(s.CFieldName);
            // An ItemName column stays editable even when its section is read-only, and it gets
            // IME control.
            const bool itemName = name.compare(u"ItemName"_s, Qt::CaseInsensitive) == 0;
            col->SetReadOnly(s.IsReadOnly && !itemName);
            if (itemName)
                col->SetIMEControl(true);
            if (s.displaySize > 0)
                col->SetWidth(s.displaySize);
            const bool editable = tableEditable && !col->ReadOnly();
            // The ellipsis button appears in three cases: an editable column with an action type;
            // a modifiable date or time field; or any memo field.
            if ((editable && !s.ActionType.isEmpty()) || (isDateTimeType(field->DataType()) && field->CanModify()) ||
                field->DataType() == ftMemo)
                col->SetButtonStyle(cbsEllipsis);
            // ItemIndex is centred, bold, 12 points and read-only, and this overrides what the
            // section said about read-only.
            if (name.compare(u"ItemIndex"_s, Qt::CaseInsensitive) == 0) {
                col->SetAlignment(Qt::AlignCenter);
                QFont f = col->Font();
                f.setPointSize(12);
                f.setBold(true);
                col->SetFont(f);
                col->SetReadOnly(true);
            }
        }
    }
    columns.EndUpdate();
    // Once narrower and back again, so the grid lays its columns out anew.
    if (columns.Count() > 0) {
        TVXColumn* last = columns.Items(columns.Count() - 1);
        const int w = last->Width();
        // A zero width is left alone, since one narrower would be negative.
        if (w > 0) {
            last->SetWidth(w - 1);
            last->SetWidth(w);
        }
    }
}

bool SaveGridLayout(TVXCustomDBGrid* grid, TVXRctStr* structure, const QString& code, bool ask)
{
    if (!grid || !structure)
        return false;
    TMstSections& sections = structure->MstSections();
    TVXDBGridColumns& columns = grid->Columns();
    bool any = false;
    for (int i = 0; i < columns.Count(); ++i) {
        TVXColumn* col = columns.Items(i);
        // c is the matching section's index; it is negative when no section has the column's field
        // name, and such a column changes nothing.
        const int c = FindSectionIndex(sections, col->FieldName());
        if (c < 0)
            continue;
        any = true;
        // Exchanging moves the matched section to the column's position i, so matched sections end
        // up in column order; when i is past the section count, the section is taken from c.
        sections.Exchange(i, c);
        TMstSection* s = sections.Items(i < sections.Count() ? i : c);
        // The question is asked only for a hidden column with ask set. Only Yes hides the section,
        // and No is the default button.
        if (ask && !col->Visible() &&
            RctMessage(u"是否真的要屏蔽字段!"_s + col->Title()->Caption(), TMsgIcon::Question, mbYes | mbNo, mbNo) == mbYes)
            s->Visible = false;
        const int width = col->Width();
        if (width >= 0)
            s->displaySize = width;
    }
    // The structure is written only when at least one column found its section.
    if (any)
        structure->SaveStructure(code);
    return false;
}
