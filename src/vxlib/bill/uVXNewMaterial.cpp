/*
 * A modal form for entering or editing one item of structure EMaterial. The record lives in a
 * private TVXRctStr table that three vertical grids share through one data source, and each
 * structure section becomes a column of the grid its DBControl names. Saving first flushes every
 * cell editor, then upper-cases and derives the codes and stores the name's search codes in
 * tMaterialName, then saves the bill keyed by ItemCode. Only a successful save writes the code
 * back to the calling field and closes the form. F2 starts a fresh record and F5 saves.
 */
#include "uVXNewMaterial.h"

#include "uBase.h"
#include "uBillForms.h"
#include "uImeTable.h"
#include "uVXADODB.h"
#include "uVXDBVGrid.h"
#include "uVXForms.h"
#include "uVXGuard.h"
#include "uVXRctGrid.h"
#include "uVXRctStr.h"
#include "uVXStdCtrls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// LevelCode keeps at most this many characters of the text after the code's first space.
constexpr int kLevelCodeLength = 30;

QString StructureCode()
{
    return u"EMaterial"_s;
}

// A parameterised filter, used both to load an existing item and as the key of the bill save.
TSqlCondition ItemCodeCondition(const QString& code)
{
    return TSqlCondition(u"tMaterial.ItemCode = ?"_s, {code});
}

} // namespace

TFrmNewMaterial::TFrmNewMaterial(TField* field, const QString& itemCode, const QString& itemName, QWidget* parent)
    : TFrmDlgBase(parent)
    , ImeTableFile(AppFilePath(u"Ime.DCT"_s))
    , m_field(field)
{
    setObjectName(u"FrmNewMaterial"_s);
    setWindowTitle(u"新件"_s);
    resize(720, 420);

    auto* buttons = new QHBoxLayout(Pnlcenter);
    buttons->setContentsMargins(0, 0, 0, 0);
    BtnNew = new TVxButton(Pnlcenter);
    BtnNew->setObjectName(u"BtnNew"_s);
    BtnNew->SetCaption(u"增加[F2]"_s);
    BtnNew->setFixedSize(64, 37);
    BtnSave = new TVxButton(Pnlcenter);
    BtnSave->setObjectName(u"BtnSave"_s);
    BtnSave->SetCaption(u"保存[F5]"_s);
    BtnSave->setFixedSize(64, 37);
    buttons->addWidget(BtnNew);
    buttons->addWidget(BtnSave);
    buttons->addStretch(1);
    BtnNew->OnClick = [this] { RunGuarded([this] { BtnNewClick(); }); };
    BtnSave->OnClick = [this] { RunGuarded([this] { BtnSaveClick(); }); };

    m_table = std::make_unique<TVXRctStr>();
    m_source = std::make_unique<TDataSource>(m_table.get());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 2, 2, 2);
    // Parallel arrays: grid i is stored through grids[i] and named names[i], and buildRows matches
    // sections against these names.
    TVXDBVGrid** grids[] = {&DBVBase, &Base2, &dbvPlus};
    const char16_t* names[] = {u"DBVBase", u"Base2", u"dbvPlus"};
    for (int i = 0; i < 3; ++i) {
        auto* g = new TVXDBVGrid(this);
        g->setObjectName(QString::fromUtf16(names[i]));
        g->SetTitlesWidth(70);
        // The three grids edit one new record: leaving one for the next must not cancel it.
        g->SetDBOptions(g->DBOptions() & ~TDBVGridOptions(dgCancelOnExit));
        g->SetDataSource(m_source.get());
        row->addWidget(g, 1);
        *grids[i] = g;
        // Enter on a grid's last row moves to the first row of the next grid; on dbvPlus it saves
        // instead. Ctrl or Alt with Enter, Enter above the last row, and other keys pass through.
        // Zeroing the key keeps the grid from also acting on the Enter.
        g->OnKeyDown = [this, g](QObject*, int& key, Qt::KeyboardModifiers shift) {
            if ((key != Qt::Key_Return && key != Qt::Key_Enter) || (shift & (Qt::ControlModifier | Qt::AltModifier)))
                return;
            if (g->SelectedIndex() != g->Columns().Count() - 1)
                return;
            key = 0;
            commitEditors();
            if (g == DBVBase || g == Base2) {
                TVXDBVGrid* next = g == DBVBase ? Base2 : dbvPlus;
                next->setFocus();
                next->SetSelectedIndex(0);
            } else {
                RunGuarded([this] { BtnSaveClick(); });
            }
        };
    }
    ClientLayout()->addLayout(row, 1);

    // Structure warnings are only shown. If the table is still inactive after buildRows, the
    // constructor stops with no record loaded or appended.
    for (const QString& warning : m_table->SetItemIndexField(StructureCode(), false))
        RctMessage(warning, TMsgIcon::Warning);
    buildRows();
    if (!m_table->Active())
        return;
    // With an item code and a business connection, the matching item is copied into the emptied
    // local table and put into edit mode. If the code matches nothing, the table stays empty and
    // no record is appended. Without a code, a blank record is appended.
    if (!itemCode.isEmpty() && dmDatabase && dmDatabase->BusinessConnection) {
        TSqlDataSet found(dmDatabase->BusinessConnection);
        m_table->BuildWhere(ItemCodeCondition(itemCode), &found);
        m_table->EmptyTable();
        m_table->LoadFromDataSet(&found, m_table.get());
        m_table->First();
        if (!m_table->IsEmpty())
            m_table->Edit();
    } else {
        m_table->Append();
    }
    // The calling field's current text seeds itemCode, PartsCode and LevelCode alike.
    if (m_field) {
        const QString text = m_field->AsString();
        for (const QString& name : {u"itemCode"_s, u"PartsCode"_s, u"LevelCode"_s})
            if (TField* f = m_table->FindField(name))
                f->SetAsString(text);
    }
    if (!itemName.isEmpty())
        if (TField* f = m_table->FindField(u"itemName"_s))
            f->SetAsString(itemName);
}

TFrmNewMaterial::~TFrmNewMaterial()
{
    // The grids let go of the table before it goes.
    delete DBVBase;
    delete Base2;
    delete dbvPlus;
}

void TFrmNewMaterial::buildRows()
{
    const TMstSections& sections = m_table->MstSections();
    for (int i = 0; i < sections.Count(); ++i) {
        const TMstSection& s = *sections[i];
        TVXDBVGrid* grid = nullptr;
        for (TVXDBVGrid* g : {DBVBase, Base2, dbvPlus})
            if (s.DBControl.compare(g->objectName(), Qt::CaseInsensitive) == 0)
                grid = g;
        if (!grid)
            continue;
        TVColumn* column = grid->Columns().Add();
        column->SetFieldName(SectionFieldName(s));
        column->Title()->SetCaption(s.CFieldName);
        column->SetReadOnly(s.IsReadOnly);
        // Only an editable section with a non-blank ActionType shows the ellipsis button.
        if (!s.IsReadOnly && !s.ActionType.trimmed().isEmpty())
            column->SetButtonStyle(cbsEllipsis);
    }
}

void TFrmNewMaterial::showEvent(QShowEvent* event)
{
    TFrmDlgBase::showEvent(event);
    DBVBase->setFocus();
}

void TFrmNewMaterial::commitEditors()
{
    // The cell editors hand their text to the grids, the grids write it into the record.
    for (TVXDBVGrid* g : {DBVBase, Base2, dbvPlus})
        g->HideEditor();
    m_table->UpdateRecord();
}

void TFrmNewMaterial::BtnNewClick()
{
    if (!m_table->Active())
        return;
    commitEditors();
    // The record in progress is discarded and the table emptied, so the new blank record is the
    // only one.
    m_table->Cancel();
    m_table->EmptyTable();
    m_table->Append();
    DBVBase->setFocus();
    DBVBase->SetSelectedIndex(0);
}

bool TFrmNewMaterial::BtnSaveClick()
{
    if (!m_table->Active())
        return false;
    commitEditors();
    const auto field = [this](const QString& name) { return m_table->FindField(name); };
    const auto text = [&](const QString& name) {
        TField* f = field(name);
        return f ? f->AsString() : QString();
    };
    const auto put = [&](const QString& name, const QString& value) {
        if (TField* f = field(name))
            f->SetAsString(value);
    };
    QString code = text(u"itemCode"_s).trimmed();
    try {
        if (m_table->State() == dsEdit || m_table->State() == dsInsert) {
            // These steps run only while the record is being edited or inserted; a record in
            // browse state goes to SaveBill as it stands.
            put(u"PartsCode"_s, text(u"PartsCode"_s).toUpper());
            put(u"Model"_s, text(u"Model"_s).toUpper());
            // An empty itemCode falls back to PartsCode. For example, with an empty itemCode and
            // PartsCode "ab 12", ItemCode becomes "AB 12" and LevelCode becomes "12".
            if (code.isEmpty())
                code = text(u"PartsCode"_s).trimmed();
            code = code.toUpper();
            put(u"ItemCode"_s, code);
            const int space = code.indexOf(u' ');
            // A code without a space goes into LevelCode whole and uncut; otherwise LevelCode is
            // the text after the first space, cut to 30 characters.
            put(u"LevelCode"_s, space < 0 ? code : code.mid(space + 1).left(kLevelCodeLength));
            const QString name = text(u"ItemName"_s);
            if (!name.isEmpty()) {
                QString py, wbh, wb;
                TImeTable::cached(ImeTableFile)->lookup(name, py, wbh, wb);
                put(u"PY"_s, py);
                put(u"WBH"_s, wbh);
                put(u"WB"_s, wb);
                // tMaterialName is written on the system connection before SaveBill runs. An
                // exception from it reaches the catch below, and the bill is then not saved.
                writeItemName(name, py, wbh, wb);
            }
        }
    } catch (const std::exception& e) {
        // The error is shown translated and the form stays open with everything typed.
        BillError(TranslateDBError(QString::fromUtf8(e.what())));
        return false;
    }
    if (!m_table->SaveBill(ItemCodeCondition(code), true)) {
        BillError(TranslateDBError(m_table->SaveBillError()));
        return false;
    }
    // The caller's record goes into edit mode and its set-text handler fires, as for a typed code.
    if (m_field)
        WritePickedText(m_field, code);
    close();
    return true;
}

void TFrmNewMaterial::writeItemName(const QString& itemName, const QString& py, const QString& wbh, const QString& wb)
{
    if (!dmDatabase || !dmDatabase->SysDBConnection)
        return;
    TDbConnection& db = *dmDatabase->SysDBConnection;
    // OrderID is the length of the WB code; for example, a WB of "abcd" gives 4.
    const QVariantList codes{py, wbh, wb, int(wb.size())};
    auto q = db.exec(u"Select count(*) from tMaterialName where ItemName = ?"_s, {itemName});
    // The count chooses the statement: a name already present has its codes updated, and a new
    // name is inserted.
    const bool known = q.next() && q.value(0).toInt() > 0;
    if (known)
        db.exec(u"Update tMaterialName set PY = ?, WBH = ?, WB = ?, OrderID = ? where ItemName = ?"_s,
                codes + QVariantList{itemName});
    else
        db.exec(u"Insert into tMaterialName (ItemName, PY, WBH, WB, OrderID) values (?, ?, ?, ?, ?)"_s,
                QVariantList{itemName} + codes);
}

bool TFrmNewMaterial::FormKeyDown(QKeyEvent* event)
{
    if (IsPlainKey(event, Qt::Key_F2)) {
        BtnNew->Click();
        return true;
    }
    if (IsPlainKey(event, Qt::Key_F5)) {
        BtnSave->Click();
        return true;
    }
    return TFrmDlgBase::FormKeyDown(event);
}

void ShowNewMaterialForm(TField* field, const QString& itemCode, const QString& itemName)
{
    if (!dmDatabase)
        return;
    auto* form = new TFrmNewMaterial(field, itemCode, itemName);
    form->exec();
}
