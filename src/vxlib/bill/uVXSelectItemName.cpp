/*
 * Looks up tMaterial rows whose ItemName contains the typed name, optionally of the same Model, at
 * most kMostItems of them ordered by ItemCode. The number of matches picks the path: none clears
 * the field and opens the new-material form, one writes its code straight into the field, and
 * several open TFrmSelectItemName. That form owns the result set and writes column 0 of the
 * current row on a double click or Enter.
 */
#include "uVXSelectItemName.h"

#include "uBillForms.h"
#include "uVXADODB.h"
#include "uVXDBGrid.h"
#include "uVXForms.h"
#include "uVXGuard.h"
#include "uVXNewMaterial.h"

#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The row cap handed to the dialect's limit clause.
constexpr int kMostItems = 200;
} // namespace

TFrmSelectItemName::TFrmSelectItemName(std::unique_ptr<TSqlDataSet> items, TField* field, QWidget* parent)
    : TFrmDlgBase(parent)
    , m_items(std::move(items))
    , m_field(field)
{
    setObjectName(u"FrmSelectItemName"_s);
    setWindowTitle(u"请选择品种"_s);
    resize(460, 330);
    m_source = std::make_unique<TDataSource>(m_items.get());
    dbgrid = new TVXDBGrid(this);
    dbgrid->setObjectName(u"dbgrid"_s);
    dbgrid->SetDBOptions(dbgrid->DBOptions() | dgRowSelect);
    dbgrid->SetReadOnly(true);
    dbgrid->SetDefaultRowHeight(20);
    dbgrid->SetDataSource(m_source.get());
    dbgrid->Columns().RebuildColumns();
    // Widths for 编号, 名称 and 车型 in that order; with fewer columns only those present are sized.
    const int widths[] = {110, 230, 80};
    for (int i = 0; i < dbgrid->Columns().Count() && i < 3; ++i)
        dbgrid->Columns()[i]->SetWidth(widths[i]);
    dbgrid->OnDblClick = [this](QObject*) { RunGuarded([this] { dbgridDblClick(); }); };
    ClientLayout()->addWidget(dbgrid, 1);
}

TFrmSelectItemName::~TFrmSelectItemName()
{
    // The grid lets go of the list before the source goes.
    delete dbgrid;
}

void TFrmSelectItemName::showEvent(QShowEvent* event)
{
    TFrmDlgBase::showEvent(event);
    dbgrid->setFocus();
}

void TFrmSelectItemName::dbgridDblClick()
{
    // A closed or empty list writes nothing, but the form still closes.
    if (m_items->Active() && !m_items->IsEmpty())
        WritePickedText(m_field, m_items->Fields(0)->AsString());
    close();
}

bool TFrmSelectItemName::FormKeyDown(QKeyEvent* event)
{
    if (IsPlainEnter(event)) {
        // Enter picks the current row the way a double click does; any other key goes to the base,
        // where Escape closes.
        RunGuarded([this] { dbgridDblClick(); });
        return true;
    }
    return TFrmDlgBase::FormKeyDown(event);
}

void SelectItemName(const QString& name, const QString& model, TField* field)
{
    if (!field)
        return;
    const QString typed = name.trimmed();
    // A blank or whitespace-only name clears the field instead of searching.
    if (typed.isEmpty()) {
        ClearPickedField(field);
        return;
    }
    // Without a business connection the field is left as it was.
    if (!dmDatabase || !dmDatabase->BusinessConnection)
        return;
    TDbConnection* db = dmDatabase->BusinessConnection;
    QString sql = u"Select ItemCode as 编号, ItemName as 名称, Model as 车型 from tMaterial where "_s
                  + db->dialect().like(u"ItemName"_s);
    // Bound in order to the placeholders: first the LIKE pattern, then the model if it is added
    // below.
    QVariantList values{LikePattern(typed, TLikeMode::Contains)};
    // The model narrows the search only when one is given and the settings ask for it.
    if (!model.isEmpty() && dmDatabase->SysControl.NameFilterByModel) {
        sql += u" and Model = ?"_s;
        values << model;
    }
    auto items = std::make_unique<TSqlDataSet>(db);
    items->SetSQL(db->dialect().limit(sql + u" order by ItemCode"_s, kMostItems), values);
    items->Open();
    if (items->IsEmpty()) {
        ClearPickedField(field);
        ShowNewMaterialForm(field, QString(), typed);
    } else if (items->RecordCount() == 1) {
        WritePickedText(field, items->Fields(0)->AsString());
    } else {
        // The form takes over the result set and runs modally.
        auto* form = new TFrmSelectItemName(std::move(items), field);
        form->exec();
    }
}
