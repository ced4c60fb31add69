/*
 * A modal quantity dialog for the calling grid's current item line. It places one label edit for
 * each requested column that the grid actually has, each bound to the grid's own data source, so
 * typing edits the grid's record directly. Confirming clears the focus so the focused edit writes
 * back, posts the record and sets m_posted. Any other close cancels a pending edit or insert.
 * Edits stack in creation order, which also sets the dialog's height.
 */
#include "uVXAddItemRct.h"

#include "uVXDBGrid.h"
#include "uVXForms.h"
#include "uVXGuard.h"
#include "uVXLabelEdit.h"
#include "uVXStdCtrls.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Edits sit at x=80, the first at y=65 and each next one 22 pixels lower, so the fifth edit (index
// 4) is at 65+4*22=153.
constexpr int kEditLeft = 80;
constexpr int kFirstTop = 65;
constexpr int kEditStep = 22;
constexpr int kEditWidth = 160;
} // namespace

TFrmAddItemRct::TFrmAddItemRct(TVXCustomDBGrid* grid, QWidget* parent)
    : TFrmDlgBase(parent)
    , m_grid(grid)
{
    setObjectName(u"FrmAddItemRct"_s);
    setWindowTitle(u"请输入数量"_s);

    BtnOk = new TVxButton(Pnlcenter);
    BtnOk->setObjectName(u"BtnOk"_s);
    BtnOk->SetCaption(u"确定[F2]"_s);
    BtnOk->SetButtonStyle(sbsNormal);
    BtnOk->setFixedSize(70, 37);
    BtnOk->OnClick = [this] { RunGuarded([this] { BtnOkClick(); }); };
    auto* row = new QHBoxLayout(Pnlcenter);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(BtnOk);
    row->addStretch(1);
    ClientLayout()->addStretch(1);

    placeEdit(u"ItemCode"_s, true, false);
    placeEdit(u"ItemName"_s, true, false);
    for (const QString& name : {u"Model"_s, u"Qty"_s, u"MaxQty"_s, u"minQty"_s, u"DisCount"_s, u"Price"_s, u"Bprice"_s})
        placeEdit(name, false, false);
    // Charger and Class get an edit, with its button visible, only when the grid's direct parent
    // is named FrmRpSOutItem.
    if (grid->parentWidget() && grid->parentWidget()->objectName() == u"FrmRpSOutItem"_s) {
        placeEdit(u"Charger"_s, false, true);
        placeEdit(u"Class"_s, false, true);
    }
    // The height counts only the edits actually placed; seven edits give 65+7*22+30=249.
    resize(kEditLeft + kEditWidth + 60, kFirstTop + kEditStep * int(Edits.size()) + 30);
}

void TFrmAddItemRct::showEvent(QShowEvent* event)
{
    TFrmDlgBase::showEvent(event);
    tVXDBLabelEdit* first = EditFor(u"MaxQty"_s);
    if (!first)
        first = EditFor(u"Qty"_s);
    if (first)
        first->setFocus();
}

void TFrmAddItemRct::placeEdit(const QString& fieldName, bool disabled, bool withButton)
{
    TVXColumn* column = m_grid->ColumnByFieldName(fieldName);
    // A column the grid lacks gets no edit, so Edits can hold fewer fields than requested.
    if (!column)
        return;
    auto* edit = new tVXDBLabelEdit(this);
    edit->setObjectName(u"Edt"_s + fieldName);
    edit->SetDataSource(m_grid->DataSource());
    edit->SetDataField(fieldName);
    edit->SetLabelCaption(column->Title()->Caption());
    edit->Button().SetVisible(withButton);
    // ItemCode and ItemName are disabled outright; any other edit is only made read-only, and only
    // when its grid column is read-only.
    if (disabled)
        edit->setEnabled(false);
    else if (column->ReadOnly())
        edit->SetLinkReadOnly(true);
    edit->setGeometry(kEditLeft, kFirstTop + kEditStep * int(Edits.size()), kEditWidth, 20);
    Edits.append(edit);
}

tVXDBLabelEdit* TFrmAddItemRct::EditFor(const QString& fieldName) const
{
    for (tVXDBLabelEdit* edit : Edits)
        if (edit->DataField().compare(fieldName, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

void TFrmAddItemRct::BtnOkClick()
{
    // The focused edit writes what it holds before the record is posted.
    if (QWidget* w = focusWidget())
        w->clearFocus();
    if (TDataSource* source = m_grid->DataSource(); source && source->DataSet())
        source->DataSet()->Post();
    // This is set before close(), so closeEvent does not cancel the record just posted.
    m_posted = true;
    close();
}

bool TFrmAddItemRct::FormKeyDown(QKeyEvent* event)
{
    if (IsPlainKey(event, Qt::Key_F2)) {
        BtnOk->Click();
        return true;
    }
    if (IsPlainEnter(event) && !Edits.isEmpty() && focusWidget() == Edits.last()) {
        BtnOk->Click();
        return true;
    }
    return TFrmDlgBase::FormKeyDown(event);
}

void TFrmAddItemRct::closeEvent(QCloseEvent* event)
{
    if (!m_posted) {
        if (TDataSource* source = m_grid->DataSource(); source && source->DataSet()) {
            TDataSet* ds = source->DataSet();
            // Only a data set still editing or inserting is cancelled; one in browse state is left
            // alone.
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                RunGuarded([ds] { ds->Cancel(); });
        }
    }
    TFrmDlgBase::closeEvent(event);
}

void ShowAddItemDialog(TVXCustomDBGrid* grid)
{
    if (!grid)
        return;
    TField* field = grid->SelectedField();
    // The dialog belongs to the ItemCode column: any other current field, or none, shows nothing.
    if (!field || field->FieldName().compare(u"ItemCode"_s, Qt::CaseInsensitive) != 0)
        return;
    auto* form = new TFrmAddItemRct(grid);
    form->exec();
}
