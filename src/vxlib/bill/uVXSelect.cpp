/*
 * A two-page selection dialog driven by a bill structure code. The Condition page lists the
 * structure's search sections as editable rows in a local table. BtnNextClick turns those rows
 * into a WHERE clause, runs the query and switches to the Find page, where typing in EdtFind
 * locates a row on the chosen search column. Confirming either keeps one column's value (the
 * value-mode constructor, used by SelectValue) or writes the picked row into the field of the
 * control that opened the dialog, with extra columns for BStock and BWorker. ShowFieldPicker sends
 * a field's ActionType to the IME input, the date picker or this dialog, and InstallBillTools
 * registers these entry points.
 */
#include "uVXSelect.h"

#include "uBillForms.h"
#include "uFrmIME.h"
#include "uVXADODB.h"
#include "uVXAddItemRct.h"
#include "uVXDBCtrls.h"
#include "uVXDBGrid.h"
#include "uVXDBVGrid.h"
#include "uVXEdits.h"
#include "uVXForms.h"
#include "uVXGuard.h"
#include "uVXNewMaterial.h"
#include "uVXRctCondition.h"
#include "uVXRctGrid.h"
#include "uVXRctStr.h"
#include "uVXSelectItemName.h"
#include "uVXStdCtrls.h"
#include "uVXTools.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Lists of this many rows or fewer are read whole when a bill's lists are limited.
constexpr int kSmallestLimit = 30;
// A limit under 30 is replaced by 100 and written back to the settings: a LimitRows of 20 becomes
// 100, while 50 stays 50.
constexpr int kLimitWhenSmall = 100;

// The field a picker acts on is a data edit's own field, or the selected field of a grid or
// vertical grid; any other control gives null.
TField* ControlField(QWidget* control)
{
    if (auto* edit = qobject_cast<TVXDBEDIT*>(control))
        return edit->Field();
    if (auto* grid = qobject_cast<TVXCustomDBGrid*>(control))
        return grid->SelectedField();
    if (auto* vgrid = qobject_cast<TVXCustomDBVGrid*>(control))
        return vgrid->SelectedField();
    return nullptr;
}

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Item lists are the BMaterial and BStock codes; only they show 增加, and 加入 as well when opened
// from an ItemCode column.
bool IsItemCode(const QString& code)
{
    return SameText(code, u"BMaterial"_s) || SameText(code, u"BStock"_s);
}

// The input code mode: the library settings' when installed (F6 cycles it there), else the
// settings module's.
int InputCodeMode()
{
    if (LibSettings())
        return LibSettings()->InputCodeMode;
    return dmDatabase ? dmDatabase->SysControl.InputCodeMode : 0;
}

// Without library settings the mode cycles 0, 1, 2, 3, 0 in the database module, and
// ChooseSearchColumnByMode has a code column only for modes 0 to 2.
void NextInputCodeMode()
{
    if (LibSettings())
        CycleImeMode(LibMainForm());
    else if (dmDatabase)
        dmDatabase->SysControl.InputCodeMode = (dmDatabase->SysControl.InputCodeMode + 1) % 4;
}

TVxButton* NewButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& caption, int width)
{
    auto* b = new TVxButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->SetButtonStyle(sbsNormal);
    b->setFixedSize(width, 37);
    row->addWidget(b);
    return b;
}

// The name and string size of each column of the local condition table.
struct TConditionColumn {
    const char* field;
    int size;
};
constexpr TConditionColumn kConditionFields[] = {
    {"FieldName", 30}, {"CFieldName", 20}, {"TableName", 20}, {"LogicChar", 20},
    {"FieldValue", 60}, {"FieldType", 20}, {"InputType", 30}, {"OperateChar", 20},
};

} // namespace

// Control mode: the picked row is written into the control's current field.
TFrmSelect::TFrmSelect(QWidget* control, TVXRctStr* table, const QString& code, QWidget* parent)
    : TFrmDlgBase(parent)
    , m_control(control)
    , m_table(table)
    , m_code(code)
{
    build();
}

// Value mode: no control is attached, and only resultField of the picked row is kept for Value().
TFrmSelect::TFrmSelect(const QString& resultField, const QString& code, QWidget* parent)
    : TFrmDlgBase(parent)
    , m_code(code)
    , m_resultField(resultField)
    , m_forValue(true)
{
    build();
}

TFrmSelect::~TFrmSelect()
{
    // The grids let go of their lists before the lists go.
    delete DBGridCondition;
    delete DBGrid;
    delete dbvgrid;
}

void TFrmSelect::build()
{
    setObjectName(u"FrmSelect"_s);
    setWindowTitle(u"请选择资料"_s);
    resize(640, 440);

    auto* buttons = new QHBoxLayout(Pnlcenter);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    BtnPrior = NewButton(Pnlcenter, buttons, "BtnPrior", u"<<上一步[F12]"_s, 90);
    BtnNext = NewButton(Pnlcenter, buttons, "BtnNext", u"下一步>>"_s, 70);
    BtnOk = NewButton(Pnlcenter, buttons, "BtnOk", u"确定"_s, 54);
    BtnAdd = NewButton(Pnlcenter, buttons, "BtnAdd", u"加入[+]"_s, 60);
    BtnNew = NewButton(Pnlcenter, buttons, "BtnNew", u"增加"_s, 54);
    BtnEdit = NewButton(Pnlcenter, buttons, "BtnEdit", u"编辑"_s, 54);
    BtnSaveWin = NewButton(Pnlcenter, buttons, "BtnSaveWin", u"保存窗口"_s, 64);
    buttons->addStretch(1);
    BtnEdit->hide();
    BtnPrior->OnClick = [this] { SwitchPage(); };
    BtnNext->OnClick = [this] { RunGuarded([this] { BtnNextClick(); }); };
    BtnOk->OnClick = [this] { RunGuarded([this] { BtnOkClick(); }); };
    BtnAdd->OnClick = [this] { RunGuarded([this] { BtnAddClick(); }); };
    BtnNew->OnClick = [this] { RunGuarded([this] { BtnNewClick(); }); };
    BtnSaveWin->OnClick = [this] { BtnSaveWinClick(); };

    // The condition rows.
    m_condition = std::make_unique<TVXRctStr>();
    // The condition table is an in-memory string table built from kConditionFields, created and
    // opened before any grid binds to it.
    for (const TConditionColumn& c : kConditionFields)
        m_condition->FieldDefs().Add(QString::fromLatin1(c.field), ftString, c.size);
    m_condition->CreateTable();
    m_condition->Open();
    m_conditionSource = std::make_unique<TDataSource>(m_condition.get());
    // Without the database module the query has no connection, and BtnNextClick returns before
    // using it.
    m_select = std::make_unique<TVXADOQuery>(dmDatabase ? dmDatabase->BusinessConnection : nullptr);
    m_selectSource = std::make_unique<TDataSource>(m_select.get());

    Pages = new QStackedWidget(this);
    Pages->setObjectName(u"Pages"_s);
    ClientLayout()->addWidget(Pages, 1);

    Condition = new QWidget;
    Condition->setObjectName(u"Condition"_s);
    auto* conditionLayout = new QVBoxLayout(Condition);
    conditionLayout->setContentsMargins(0, 0, 0, 0);
    DBGridCondition = new TVXDBGrid(Condition);
    DBGridCondition->setObjectName(u"DBGridCondition"_s);
    DBGridCondition->SetDefaultRowHeight(20);
    DBGridCondition->SetDataSource(m_conditionSource.get());
    {
        TVXDBGridColumns& cols = DBGridCondition->Columns();
        TVXColumn* caption = cols.Add();
        caption->SetFieldName(u"CFieldName"_s);
        caption->Title()->SetCaption(u"项目"_s);
        caption->SetReadOnly(true);
        caption->SetWidth(120);
        TVXColumn* op = cols.Add();
        op->SetFieldName(u"OperateChar"_s);
        op->Title()->SetCaption(u"条件"_s);
        op->SetWidth(100);
        // The chosen operator text is stored in OperateChar and handed unchanged to RctCondition.
        op->PickList() = QStringList{u"等于"_s, u"不等于"_s, u"大于"_s, u"小于"_s, u"小于等于"_s,
                                     u"大于等于"_s, u"前几位字符为"_s, u"后几位字符为"_s, u"包含于"_s};
        TVXColumn* value = cols.Add();
        value->SetFieldName(u"FieldValue"_s);
        value->Title()->SetCaption(u"值"_s);
        value->SetWidth(260);
        // The ellipsis on the value column runs ConditionButtonClick for the current condition
        // row.
        value->SetButtonStyle(cbsEllipsis);
    }
    DBGridCondition->OnEditButtonClick = [this](QObject*) { RunGuarded([this] { ConditionButtonClick(); }); };
    DBGridCondition->OnDblClick = [this](QObject*) { RunGuarded([this] { BtnNextClick(); }); };
    conditionLayout->addWidget(DBGridCondition);
    Pages->addWidget(Condition);

    Find = new QWidget;
    Find->setObjectName(u"Find"_s);
    auto* findLayout = new QVBoxLayout(Find);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->setSpacing(2);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(4, 2, 4, 2);
    LblTip = new QLabel(Find);
    LblTip->setObjectName(u"LblTip"_s);
    LblTip->setMinimumWidth(96);
    EdtFind = new TVXEdit(Find);
    EdtFind->setObjectName(u"EdtFind"_s);
    EdtFind->Button().SetVisible(false);
    EdtFind->setMinimumWidth(160);
    PnlHot = new QLabel(Find);
    PnlHot->setObjectName(u"PnlHot"_s);
    PnlHot->setMinimumWidth(160);
    searchRow->addWidget(LblTip);
    searchRow->addWidget(EdtFind);
    searchRow->addWidget(PnlHot, 1);
    findLayout->addLayout(searchRow);
    auto* splitter = new QSplitter(Qt::Horizontal, Find);
    DBGrid = new TVXDBGrid(splitter);
    DBGrid->setObjectName(u"DBGrid"_s);
    // The list grid is read-only with row selection; the vertical grid beside it shows the same
    // current record.
    DBGrid->SetDBOptions(DBGrid->DBOptions() | dgRowSelect);
    DBGrid->SetReadOnly(true);
    DBGrid->SetDefaultRowHeight(20);
    DBGrid->SetDataSource(m_selectSource.get());
    dbvgrid = new TVXDBVGrid(splitter);
    dbvgrid->setObjectName(u"dbvgrid"_s);
    dbvgrid->SetReadOnly(true);
    dbvgrid->SetDataSource(m_selectSource.get());
    splitter->addWidget(DBGrid);
    splitter->addWidget(dbvgrid);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    findLayout->addWidget(splitter, 1);
    Pages->addWidget(Find);

    // One menu serves both the list and the search box, and its actions are rebuilt after every
    // search.
    Menu = new QMenu(this);
    Menu->setObjectName(u"Menu"_s);
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Menu->popup(DBGrid->mapToGlobal(pos)); });
    EdtFind->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EdtFind, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Menu->popup(EdtFind->mapToGlobal(pos)); });

    DBGrid->OnDblClick = [this](QObject*) { RunGuarded([this] { BtnOkClick(); }); };
    DBGrid->OnTitleClick = [this](TVXColumn* column) {
        RunGuarded([this, column] { sortBy(column->FieldName()); });
    };
    // Saving the title layout stores DBGrid's columns for this structure code.
    DBGrid->OnSaveTitleClick = [this](QObject*) {
        RunGuarded([this] { SaveGridLayout(DBGrid, m_condition.get(), m_code, true); });
    };
    // Every change to the search text relocates the list.
    connect(EdtFind, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { EdtFindChange(); }); });
}

TField* TFrmSelect::controlField() const
{
    // In value mode there is no target field, so the add, stock and worker branches do nothing.
    return m_forValue ? nullptr : ControlField(m_control);
}

TVXCustomDBGrid* TFrmSelect::controlGrid() const
{
    return m_forValue ? nullptr : qobject_cast<TVXCustomDBGrid*>(m_control.data());
}

void TFrmSelect::showEvent(QShowEvent* event)
{
    TFrmDlgBase::showEvent(event);
    // The structure is loaded on the first show only; later shows skip FormShow.
    if (m_shown)
        return;
    m_shown = true;
    RunGuarded([this] { FormShow(); });
}

void TFrmSelect::FormShow()
{
    TField* field = controlField();
    // 加入 needs a grid opened on its ItemCode column and an item list; 增加 needs only an item list.
    BtnAdd->setVisible(controlGrid() && field && SameText(field->FieldName(), u"ItemCode"_s) && IsItemCode(m_code));
    BtnNew->setVisible(IsItemCode(m_code));

    m_condition->LoadStructure(m_code);
    // The section rows are appended with the controls disabled, then the cursor returns to the
    // first row.
    m_condition->DisableControls();
    for (int i = 0; i < m_condition->FindSections().Count(); ++i) {
        const TFindsection& s = *m_condition->FindSections()[i];
        m_condition->Append();
        m_condition->FieldByName(u"FieldName"_s)->SetAsString(s.FieldName);
        // Captions and operators are localized for display, while field, table, input and type
        // names stay as stored for the query.
        m_condition->FieldByName(u"CFieldName"_s)->SetAsString(LocalizeText(s.CFieldName));
        m_condition->FieldByName(u"TableName"_s)->SetAsString(s.TableName);
        m_condition->FieldByName(u"FieldValue"_s)->SetAsString(s.FieldValue);
        m_condition->FieldByName(u"LogicChar"_s)->SetAsString(s.logicChar);
        m_condition->FieldByName(u"OperateChar"_s)->SetAsString(LocalizeText(s.OperateChar));
        m_condition->FieldByName(u"InputType"_s)->SetAsString(s.InPutType);
        m_condition->FieldByName(u"FieldType"_s)->SetAsString(s.FieldType);
        m_condition->Post();
    }
    m_condition->First();
    m_condition->EnableControls();

    // With search sections the user fills in conditions first, starting on the value column (index
    // 2). Without any, the search runs at once unfiltered and the back button is hidden.
    if (!m_condition->IsEmpty()) {
        Pages->setCurrentWidget(Condition);
        BtnPrior->show();
        DBGridCondition->setFocus();
        DBGridCondition->SetSelectedIndex(2);
    } else {
        BtnPrior->hide();
        BtnNextClick();
    }
}

void TFrmSelect::BtnNextClick()
{
    // Any pending condition edit is posted first, so the loop reads what was typed.
    m_condition->CheckBrowseMode();
    QList<TRctConditionRow> rows;
    // After the walk the cursor is restored by bookmark, so the condition grid stays on the user's
    // row.
    const TBookmark here = m_condition->GetBookmark();
    m_condition->DisableControls();
    for (m_condition->First(); !m_condition->Eof(); m_condition->Next()) {
        TRctConditionRow row;
        row.TableName = m_condition->FieldByName(u"TableName"_s)->AsString();
        row.FieldName = m_condition->FieldByName(u"FieldName"_s)->AsString();
        row.FieldType = m_condition->FieldByName(u"FieldType"_s)->AsString();
        row.OperateChar = m_condition->FieldByName(u"OperateChar"_s)->AsString();
        row.FieldValue = m_condition->FieldByName(u"FieldValue"_s)->AsString();
        rows << row;
    }
    if (m_condition->BookmarkValid(here))
        m_condition->GotoBookmark(here);
    m_condition->EnableControls();

    if (!dmDatabase || !dmDatabase->BusinessConnection)
        return;
    TDbConnection* db = dmDatabase->BusinessConnection;
    // -1 means no row cap; bill codes listed in LimitedBillCodes (compared case-insensitively) are
    // capped at LimitRows.
    int top = -1;
    if (dmDatabase->SysControl.LimitedBillCodes.contains(m_code, Qt::CaseInsensitive)) {
        if (dmDatabase->SysControl.LimitRows < kSmallestLimit)
            dmDatabase->SysControl.LimitRows = kLimitWhenSmall;
        top = dmDatabase->SysControl.LimitRows;
    }
    m_select->Close();
    m_select->SetConnection(db);
    // RctCondition turns the rows into SQL for the connection's dialect, and BuildWhere applies it
    // to m_select together with the row cap.
    m_condition->BuildWhere(RctCondition(rows, db->dialect()), m_select.get(), top);

    // The record grid beside the list shows the structure's captions too.
    for (int i = 0; i < m_condition->MstSections().Count(); ++i) {
        const TMstSection& s = *m_condition->MstSections()[i];
        if (TField* f = m_select->FindField(SectionFieldName(s)); f && !s.CFieldName.isEmpty())
            f->SetDisplayLabel(s.CFieldName);
    }
    Pages->setCurrentWidget(Find);
    // The columns come from the structure. The menu then gets one action per string column,
    // numbered by its position.
    BuildGridColumns(DBGrid, m_condition.get());
    Menu->clear();
    for (int i = 0; i < DBGrid->Columns().Count(); ++i) {
        TVXColumn* column = DBGrid->Columns()[i];
        TField* f = m_select->FindField(column->FieldName());
        // Partial-text search only applies to string fields, so other columns get no menu entry.
        if (!f || f->DataType() != ftString)
            continue;
        // The count is taken before adding, so it equals the new action's position, which
        // ChooseSearchColumn looks up.
        const int index = int(Menu->actions().size());
        QAction* a = Menu->addAction(column->Title()->Caption());
        a->setData(column->FieldName());
        connect(a, &QAction::triggered, this, [this, index] { RunGuarded([this, index] { ChooseSearchColumn(index); }); });
    }
    ChooseSearchColumnByMode();
    EdtFind->setFocus();
}

void TFrmSelect::sortBy(const QString& fieldName)
{
    // A closed query, or a field the query lacks, leaves the order unchanged.
    if (m_select->Active() && m_select->FindField(fieldName))
        m_select->SetSort(fieldName + u" ASC"_s);
}

void TFrmSelect::ChooseSearchColumn(int index)
{
    const QList<QAction*> actions = Menu->actions();
    if (index < 0 || index >= actions.size())
        return;
    m_searchField = actions[index]->data().toString();
    LblTip->setText(actions[index]->text() + u"输入:"_s);
    sortBy(m_searchField);
    EdtFindChange();
}

void TFrmSelect::ChooseSearchColumnByMode()
{
    static const struct {
        const char16_t* field;
        const char16_t* tip;
    } byMode[] = {{u"PY", u"拼音输入:"}, {u"WB", u"五笔输入:"}, {u"WBH", u"五笔划输入:"}};
    const int mode = InputCodeMode();
    // Modes 0, 1 and 2 choose the PY, WB and WBH column when the query has it. Any other mode, or
    // a missing column, falls back to the first menu entry, and an empty menu changes nothing.
    if (mode >= 0 && mode < 3 && m_select->FindField(QString::fromUtf16(byMode[mode].field))) {
        m_searchField = QString::fromUtf16(byMode[mode].field);
        LblTip->setText(QString::fromUtf16(byMode[mode].tip));
        sortBy(m_searchField);
        EdtFindChange();
        return;
    }
    ChooseSearchColumn(0);
}

void TFrmSelect::EdtFindChange()
{
    TField* field = m_select->Active() ? m_select->FindField(m_searchField) : nullptr;
    if (!field)
        return;
    // The box takes no more characters than the string column holds.
    if (field->DataType() == ftString && field->Size() > 0)
        EdtFind->setMaxLength(field->Size());
    const QString text = EdtFind->text().trimmed();
    QPalette palette = EdtFind->palette();
    // Empty text returns to the first row. Otherwise a partial, case-insensitive Locate runs: a
    // match shows the found value in brackets in PnlHot, and no match turns the text blue.
    if (text.isEmpty()) {
        m_select->First();
        palette.setColor(QPalette::Text, Qt::black);
        PnlHot->clear();
    } else if (m_select->Locate(m_searchField, text, TLocateOptions(loCaseInsensitive | loPartialKey))) {
        palette.setColor(QPalette::Text, Qt::black);
        PnlHot->setText(u"["_s + field->AsString() + u"]"_s);
    } else {
        palette.setColor(QPalette::Text, Qt::blue);
        PnlHot->clear();
    }
    EdtFind->setPalette(palette);
}

void TFrmSelect::BtnOkClick()
{
    // Only the result page can confirm.
    if (Pages->currentWidget() != Find)
        return;
    // A closed or empty result closes the dialog without writing anything.
    if (!m_select->Active() || m_select->IsEmpty()) {
        close();
        return;
    }
    if (m_forValue) {
        TField* result = m_select->FindField(m_resultField);
        // A result column the query lacks gives an empty value, and the dialog still accepts.
        m_value = result ? result->AsString() : QString();
        done(QDialog::Accepted);
        return;
    }
    if (TField* field = controlField()) {
        // The picked row's column with the target field's name is written; if there is none,
        // nothing is written but the dialog still accepts.
        if (TField* picked = m_select->FindField(field->FieldName()))
            WritePickedText(field, picked->AsString());
        TVXCustomDBGrid* grid = controlGrid();
        // For a stock list opened from a grid, the line's StockIndex is also copied from the
        // picked row.
        if (grid && SameText(m_code, u"BStock"_s)) {
            TField* from = m_select->FindField(u"StockIndex"_s);
            TField* to = field->DataSet()->FindField(u"StockIndex"_s);
            if (from && to)
                WritePickedText(to, from->AsString());
        }
        // For BWorker the target receives the worker's Name, replacing the value just written.
        if (SameText(m_code, u"BWorker"_s)) {
            if (TField* name = m_select->FindField(u"Name"_s))
                WritePickedText(field, name->AsString());
        }
    }
    done(QDialog::Accepted);
}

void TFrmSelect::BtnAddClick()
{
    TVXCustomDBGrid* grid = controlGrid();
    TField* field = controlField();
    // The visibility check repeats the rule of FormShow, so keypad + cannot add from a list where
    // 加入 is hidden.
    if (!grid || !field || !BtnAdd->isVisible() || !m_select->Active() || m_select->IsEmpty())
        return;
    TDataSet* lines = field->DataSet();
    const QString name = field->FieldName();
    // A new line is appended to the grid's data set and gets the item, Location, Costprice and
    // StockIndex of the picked row wherever both sides have the column.
    lines->Append();
    for (const QString& column : {name, u"Location"_s, u"Costprice"_s, u"StockIndex"_s}) {
        TField* from = m_select->FindField(column);
        TField* to = lines->FindField(column);
        if (from && to)
            WritePickedText(to, from->AsString());
    }
    // The line's item column is current again, for the quantity dialog.
    if (TVXColumn* c = grid->ColumnByFieldName(name))
        grid->SetSelectedIndex(c->Index());
    // The quantity dialog then posts or cancels the new line; this dialog stays open for the next
    // item.
    ShowAddItemDialog(grid);
}

void TFrmSelect::BtnNewClick()
{
    if (!IsItemCode(m_code))
        return;
    // The new-item form runs with no target field; afterwards the list is refreshed so the new
    // item can be found.
    ShowNewMaterialForm(nullptr, QString(), QString());
    if (m_select->Active())
        m_select->Refresh();
}

void TFrmSelect::BtnSaveWinClick()
{
    // The section is 选择窗口 followed by the structure code, the same section ShowFieldPicker and
    // SelectValue read.
    SaveWindowPosition(this, u"选择窗口"_s + m_code);
}

void TFrmSelect::SwitchPage()
{
    if (Pages->currentWidget() == Find) {
        Pages->setCurrentWidget(Condition);
        DBGridCondition->setFocus();
    } else {
        Pages->setCurrentWidget(Find);
        EdtFind->setFocus();
    }
}

void TFrmSelect::ConditionButtonClick()
{
    if (m_condition->IsEmpty())
        return;
    const QString input = m_condition->FieldByName(u"InputType"_s)->AsString().trimmed();
    const QString fieldName = m_condition->FieldByName(u"FieldName"_s)->AsString();
    QString value;
    if (SameText(input, u"BPYWB"_s))
        value = ShowIMEInput(u"I"_s + fieldName, nullptr, QString());
    else if (!input.isEmpty() && !SelectValue(fieldName, input, value))
        value.clear();
    // A cancelled or empty pick leaves the condition value unchanged.
    if (value.isEmpty())
        return;
    TField* target = m_condition->FieldByName(u"FieldValue"_s);
    EditFieldRecord(target);
    target->SetAsString(value);
}

bool TFrmSelect::FormKeyDown(QKeyEvent* event)
{
    const bool onFind = Pages->currentWidget() == Find;
    // Keypad + adds only on the result page and only when 加入 is visible; on the condition page it
    // is reported as not handled.
    if (event->key() == Qt::Key_Plus && (event->modifiers() & Qt::KeypadModifier)) {
        if (!onFind)
            return false;
        if (BtnAdd->isVisible())
            RunGuarded([this] { BtnAddClick(); });
        return true;
    }
    if (IsPlainKey(event, Qt::Key_F2)) {
        if (BtnNew->isVisible())
            RunGuarded([this] { BtnNewClick(); });
        return true;
    }
    // F3 is consumed with no action.
    if (IsPlainKey(event, Qt::Key_F3))
        return true;
    if (IsPlainKey(event, Qt::Key_F6)) {
        // F6 advances the input code mode and, on the result page, chooses the search column again
        // for the new mode.
        NextInputCodeMode();
        if (onFind)
            RunGuarded([this] { ChooseSearchColumnByMode(); });
        return true;
    }
    if (IsPlainKey(event, Qt::Key_F10)) {
        if (onFind) {
            EdtFind->setFocus();
            EdtFind->selectAll();
        }
        return true;
    }
    if (IsPlainKey(event, Qt::Key_F12)) {
        SwitchPage();
        return true;
    }
    // Enter confirms on the result page. On the condition page it runs the search only from the
    // value column of the last condition row; otherwise it is not handled.
    if (IsPlainEnter(event)) {
        if (onFind) {
            RunGuarded([this] { BtnOkClick(); });
            return true;
        }
        QWidget* focus = focusWidget();
        const bool inConditions = focus && (focus == DBGridCondition || DBGridCondition->isAncestorOf(focus));
        TField* current = DBGridCondition->SelectedField();
        if (inConditions && current && current->FieldName() == u"FieldValue"_s
            && m_condition->RecNo() == m_condition->RecordCount()) {
            RunGuarded([this] { BtnNextClick(); });
            return true;
        }
        return false;
    }
    return TFrmDlgBase::FormKeyDown(event);
}

// ---- Entry points ------------------------------------------------------------------------------

void ShowFieldPicker(QWidget* control)
{
    // A picker needs a field whose data set is a TVXRctStr with a browse section for that field.
    TField* field = ControlField(control);
    if (!field)
        return;
    auto* table = dynamic_cast<TVXRctStr*>(field->DataSet());
    if (!table)
        return;
    const int i = FindSectionIndex(table->MstSections(), field->FieldName());
    if (i < 0) {
        BillMessage(u"请先设置数据浏览结构!!"_s);
        return;
    }
    // The section's ActionType picks the tool: empty does nothing, BPYWB opens the IME input,
    // BGetDate opens the installed date picker, and any other value is the structure code of a
    // selection dialog.
    const QString action = table->MstSections()[i]->ActionType.trimmed();
    if (action.isEmpty())
        return;
    if (SameText(action, u"BPYWB"_s)) {
        const QString pick = ShowIMEInput(u"I"_s + field->FieldName(), field, QString());
        if (!pick.isEmpty())
            WritePickedText(field, pick);
        return;
    }
    if (SameText(action, u"BGetDate"_s)) {
        if (VXTools().ShowDatePicker) {
            VXTools().ShowDatePicker(field, control);
            // The set-text handler fires after the date picker returns, as it does for typed text.
            if (field->OnSetText)
                field->OnSetText(field, field->Text());
        }
        return;
    }
    // The form opens with the geometry saved for this structure code.
    auto* form = new TFrmSelect(control, table, action);
    ReadWindowPosition(form, u"选择窗口"_s + action);
    form->exec();
}

bool SelectValue(const QString& resultField, const QString& code, QString& value)
{
    if (!dmDatabase)
        return false;
    // The form lives on the stack, so delete-on-close is turned off before it runs.
    TFrmSelect form(resultField, code);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    ReadWindowPosition(&form, u"选择窗口"_s + code);
    // Only an accepted dialog (exec above 0) sets value; otherwise value is left unchanged and the
    // result is false.
    if (form.exec() <= 0)
        return false;
    value = form.Value();
    return true;
}

void InstallBillTools()
{
    VXTools().ShowFieldPicker = &ShowFieldPicker;
    VXTools().SelectValue = &SelectValue;
    SetSelectItemNameHook(&SelectItemName);
    // Lookup errors reported through the hook appear as bill error boxes.
    SetLookupErrorHook([](const QString& text) { BillError(text); });
}
