/*
 * Builds the shared list window: an owned query and data source feed a list grid, with optional
 * panels above and below and a tool bar of add, edit, delete, find, print, layout and close at the
 * bottom, most handlers run through RunGuarded or ConnectGuarded. InitForm finds the window's
 * layout code by its object name, builds the columns, and aborts for a window without one;
 * descendants then open ADOqData through OpenData. Deletes follow the list's rules: CanDelete
 * reports the first refusal, deleteRows runs the guarded delete with BeforeDelete chained after
 * the guard's own step, and BtDeleteClick or deleteMarked choose where the cursor lands
 * afterwards. Reports and the Excel export come from the process-wide ListOutputs, and an empty
 * entry there disables its menu entries.
 */
#include "uMDIBaseData.h"

#include "uDMData.h"
#include "uGridLayout.h"
#include "uListGrid.h"
#include "uMessages.h"
#include "uOrderKeys.h"
#include "uPublic.h"
#include "uRowGuard.h"
#include "uSetInterface.h"
#include "uSqlDataSet.h"
#include "uVXColors.h"
#include "uVXDBGrid.h"
#include "uVXExcelExport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Adds an entry with `text` to `menu` and gives it the object name `name`; the returned action
// belongs to the menu.
QAction* menuAction(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
} // namespace

TListOutputs& ListOutputs()
{
    // A function-local static, so the process has one instance, built on the first call.
    static TListOutputs outputs;
    return outputs;
}

void InstallListExcelExport()
{
    // The lambda reads ADOqData and the grid's visible columns when each export runs, not when it
    // is installed, so it uses the columns as they are at that moment.
    ListOutputs().ExportExcel = [](TMDIBaseData& list) {
        TVXExcelExport::ExportGrid({list.ADOqData, list.DBGrid1->VisibleColumns()});
    };
}

// Members initialise in declaration order (m_data, m_source, m_temp), so m_data already exists
// when m_source is built over it.
TMDIBaseData::TMDIBaseData(QWidget* parent)
    : TFrmBaseD(parent)
    , m_data(std::make_unique<TSqlDataSet>(&Db()))
    , m_source(std::make_unique<TDataSource>(m_data.get()))
    , m_temp(std::make_unique<TSqlDataSet>(&Db()))
{
    setObjectName(QStringLiteral("MDIBaseData"));
    resize(760, 520);
    // The public raw pointers point into the unique_ptr-owned objects and stay valid until the
    // destructor.
    ADOqData = m_data.get();
    ADOqData->SetName(QStringLiteral("ADOqData"));
    DSData = m_source.get();
    Adoqtemp = m_temp.get();
    Adoqtemp->SetName(QStringLiteral("Adoqtemp"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));

    auto grid = std::make_unique<TDBListGrid>(DSData, this, "DBGrid1");
    // The inner grid is taken before `grid` is moved into m_grid, because the local is empty after
    // the move.
    DBGrid1Grid = grid->Grid();
    m_grid = std::move(grid);
    DBGrid1 = m_grid.get();
    // The grid's "保存设置" saves the layout as "保存界面" does.
    DBGrid1Grid->OnSaveTitleClick = [this](QObject*) { RunGuarded([this] { N1Click(); }); };
    DBGrid1->OnDblClick = [this] { RunGuarded([this] { DBGrid1DblClick(); }); };
    DBGrid1->OnTitleClick = [this](int column) { RunGuarded([this, column] { DBGrid1TitleClick(column); }); };
    DBGrid1->OnKeyDown = [this](QKeyEvent* event) {
        bool used = false;
        // A key whose handler failed counts as used.
        if (!RunGuarded([&] { used = DBGrid1KeyDown(event); }))
            used = true;
        return used;
    };

    // The tool bar, at the bottom.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BtHelp = NewToolButton(ToolBar1, "BtHelp", QStringLiteral(" 帮助(F1)"));
    // F1 presses it wherever the focus is (search boxes pass their keys to the window).
    setHelpButton(BtHelp);
    BtAdd = NewToolButton(ToolBar1, "BtAdd", QStringLiteral(" 新增(&A)"), QStringLiteral("新增记录,快捷键[Alt+A]"));
    BtEdit = NewToolButton(ToolBar1, "BtEdit", QStringLiteral(" 修改(&M)"), QStringLiteral("修改当前记录,快捷键[Alt+M]"));
    BtDelete = NewToolButton(ToolBar1, "BtDelete", QStringLiteral(" 删除(&D)"), QStringLiteral("删除当前记录,快捷键[Alt+D]"));
    BtFind = NewToolButton(ToolBar1, "BtFind", QStringLiteral(" 查找(&F)"), QStringLiteral("查找符合条件的记录,快捷键[Alt+F]"));
    BtPrint = NewToolButton(ToolBar1, "BtPrint", QStringLiteral("打印(&P)"), QStringLiteral("打印当前资料,快捷键[Alt+P]"));
    BtInterface = NewToolButton(ToolBar1, "BtInterface", QStringLiteral("界面(&I)"), QStringLiteral("调整表格大小及显示控制,快捷键[Alt+I]"));
    BtExit = NewToolButton(ToolBar1, "BtExit", QStringLiteral("关闭(E)"), QStringLiteral("退出本窗口,快捷键[Alt+E]"));
    // BtHelp is never added to the bar; it is only pressed through F1.
    for (QToolButton* b : {BtAdd, BtEdit, BtDelete, BtFind, BtPrint, BtInterface, BtExit})
        ToolBar1->addWidget(b);
    // The help button stays hidden (F1 presses it), out of the bar's layout.
    BtHelp->hide();
    // "关闭(E)" has no underlined letter; Alt+E reaches it all the same.
    auto* exitKey = new QAction(this);
    // With WidgetWithChildrenShortcut, Alt+E fires only while the focus is in this window or one
    // of its children, so several open lists do not compete for it.
    exitKey->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    exitKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(exitKey);
    connect(exitKey, &QAction::triggered, BtExit, &QToolButton::click);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    NPreview = menuAction(PopupMenu2, "NPreview", QStringLiteral("报表预览"));
    NPrint = menuAction(PopupMenu2, "NPrint", QStringLiteral("报表打印"));
    NDesign = menuAction(PopupMenu2, "NDesign", QStringLiteral("报表设计"));
    NExcel = menuAction(PopupMenu2, "NExcel", QStringLiteral("导出Excel"));
    BtPrint->setMenu(PopupMenu2);
    BtPrint->setPopupMode(QToolButton::InstantPopup);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = menuAction(PopupMenu1, "N1", QStringLiteral("保存界面"));
    N2 = menuAction(PopupMenu1, "N2", QStringLiteral("显示控制"));
    BtInterface->setMenu(PopupMenu1);
    BtInterface->setPopupMode(QToolButton::InstantPopup);
    // Runs again in InitForm, so outputs installed after construction still enable their entries.
    enableOutputs();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2);
    // Stretch factor 1 gives the grid all leftover height; the panels and the bar keep their
    // preferred size.
    layout->addWidget(DBGrid1->Widget(), 1);
    layout->addWidget(Panel3);
    layout->addWidget(ToolBar1);
    // Empty panels take no room until a descendant fills them.
    for (QFrame* p : {Panel1, Panel2, Panel3})
        p->hide();

    ConnectGuarded(BtAdd, &QToolButton::clicked, [this] { BtAddClick(); });
    ConnectGuarded(BtEdit, &QToolButton::clicked, [this] { BtEditClick(); });
    ConnectGuarded(BtDelete, &QToolButton::clicked, [this] { BtDeleteClick(); });
    ConnectGuarded(BtFind, &QToolButton::clicked, [this] { BtFindClick(); });
    ConnectGuarded(BtHelp, &QToolButton::clicked, [this] { BtHelpClick(); });
    // Closing is connected directly, not through ConnectGuarded.
    connect(BtExit, &QToolButton::clicked, this, &QWidget::close);
    ConnectGuarded(NPreview, &QAction::triggered, &TMDIBaseData::NPreviewClick);
    ConnectGuarded(NPrint, &QAction::triggered, &TMDIBaseData::NPrintClick);
    ConnectGuarded(NDesign, &QAction::triggered, &TMDIBaseData::NDesignClick);
    ConnectGuarded(NExcel, &QAction::triggered, &TMDIBaseData::NExcelClick);
    ConnectGuarded(N1, &QAction::triggered, &TMDIBaseData::N1Click);
    ConnectGuarded(N2, &QAction::triggered, &TMDIBaseData::N2Click);
}

TMDIBaseData::~TMDIBaseData()
{
    // The grid lets go of the rows before the query goes.
    m_grid.reset();
    // After the body, members are destroyed in reverse declaration order: m_temp, then m_source
    // before the m_data it refers to.
    m_data->Close();
}

// Example: with only ExportExcel installed, 报表预览, 报表打印 and 报表设计 are disabled, while 导出Excel and
// the print button stay enabled.
void TMDIBaseData::enableOutputs()
{
    const TListOutputs& out = ListOutputs();
    for (QAction* a : {NPreview, NPrint, NDesign})
        a->setEnabled(bool(out.RunReport));
    NExcel->setEnabled(bool(out.ExportExcel));
    BtPrint->setEnabled(out.RunReport || out.ExportExcel);
}

void TMDIBaseData::InitForm()
{
    TFrmBaseD::InitForm();
    for (QFrame* p : {Panel1, Panel2, Panel3})
        SetWindowColour(p, clDeskBlue);
    // The style paints a tool bar's own background; the colour goes through its style sheet.
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background-color: %1; border: none; }").arg(clDeskAmber.name()));
    DBGrid1Grid->SetFixedColor(clDeskAmber);
    DBGrid1Grid->SetLineColor(clNavy);
    enableOutputs();

    // The columns of the window's layout; a window without one shows none and goes no further.
    const QVariant code = Db().scalar(QStringLiteral("SELECT TableCode FROM ModuleTable WHERE ModuleCode = ?"), {objectName()});
    if (!code.isValid()) {
        DBGrid1->ClearColumns();
        Abort();
    }
    TableCode = code.toString();
    // KeyField is handed to the edit dialogs by EditInDialog; when it is empty they get "Code".
    KeyField = LayoutKeyField(Db(), TableCode);
    SetupGrid();
}

void TMDIBaseData::SetupGrid()
{
    QWidget* view = DBGrid1->FocusWidget();
    // Updates are off while the columns are rebuilt, so the view repaints once at the end.
    view->setUpdatesEnabled(false);
    ApplyGridLayout(Db(), TableCode, *DBGrid1);
    view->setUpdatesEnabled(true);
    // The new titles carry no sort mark.
    SortField.clear();
}

void TMDIBaseData::OpenData()
{
    ADOqData->Close();
    ADOqData->SetPaging(QStringLiteral("Id"), PageSize);
    // However far the operator goes, the list holds a window of its rows.
    ADOqData->SetWindowRows(std::max(WindowRows, 2 * PageSize));
    // The names and titles of the large tables have indexes of their reading order; the lists'
    // statements read their stored keys too (SQLite).
    ADOqData->SetReadingOrderFields(ReadingOrderFields, TOrderKeys::ColumnsOf(DataTable));
    // The footer's sum fields are set before Open, so the totals are computed as the data opens.
    ADOqData->SetSumFields(DBGrid1->FooterSumFields());
    ADOqData->Open();
}

QString TMDIBaseData::CurrentCode() const
{
    // Empty for a closed or empty list, and for a statement without a Code column.
    if (!ADOqData->Active() || ADOqData->IsEmpty())
        return {};
    const TField* f = ADOqData->FindField(QStringLiteral("Code"));
    return f ? f->AsString() : QString();
}

void TMDIBaseData::RequeryAndLocate(const QString& code)
{
    // A closed list is left alone; with an empty `code`, the list is only read again, without a
    // locate.
    if (!ADOqData->Active())
        return;
    ADOqData->Requery();
    if (!code.isEmpty())
        ADOqData->Locate(QStringLiteral("Code"), code, loCaseInsensitive);
}

QHBoxLayout* TMDIBaseData::AddQuickSearch(const QString& caption, const QString& buttonCaption, const QString& hint,
                                          int boxWidth, QLabel** label, QLineEdit** box, QToolButton** button)
{
    *label = new QLabel(caption, Panel1);
    (*label)->setObjectName(QStringLiteral("Label1"));
    *box = new QLineEdit(Panel1);
    (*box)->setObjectName(QStringLiteral("Editcode"));
    (*box)->setToolTip(hint);
    (*box)->setMinimumWidth(boxWidth);
    *button = NewToolButton(Panel1, "SbtFind", buttonCaption, hint);
    // The row becomes Panel1's layout; Panel1 was hidden in the constructor and is shown here.
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(*label);
    row->addWidget(*box);
    row->addWidget(*button);
    row->addStretch();
    Panel1->show();
    AttachKeyHandler(*box);
    return row;
}

bool TMDIBaseData::HasRows() const
{
    return ADOqData->Active() && !ADOqData->IsEmpty();
}

void TMDIBaseData::SetToolButtonVisible(QToolButton* button, bool visible)
{
    // ToolBar1->addWidget wraps each button in an action, and the loop finds the action for
    // `button`; a button not in the bar, such as BtHelp, matches no action and is left unchanged.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == button)
            a->setVisible(visible);
}

QString TMDIBaseData::ReportPath() const
{
    // Example: with ReportFile "books", the path is <program folder>/report/books.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("report/") + ReportFile);
}

bool TMDIBaseData::CanDelete()
{
    const TListDelete list = ListDelete();
    const TDeleteRefusal refusal =
        TRowGuard::FirstRefusal(Db(), list, HasRows() ? QVariantList{currentKeyValue()} : QVariantList{});
    if (!refusal.refused())
        return true;
    // m_checkingMarks is true only inside deleteMarked; the refused row is then named before the
    // reason.
    ShowInfo(m_checkingMarks ? TRowGuard::MarkedRefusal(Db(), list, refusal.key, refusal.text) : refusal.text);
    return false;
}

void TMDIBaseData::BeforeDelete(const QString&)
{
}

TDeleteGuard TMDIBaseData::DeleteGuard() const
{
    return {};
}

TListDelete TMDIBaseData::ListDelete() const
{
    // Table, key column and guard; the fourth member keeps its default.
    return {DataTable, DeleteKey, DeleteGuard(), {}};
}

QString TMDIBaseData::DeleteQuestion() const
{
    return QStringLiteral("是否删除此记录？");
}

void TMDIBaseData::BtAddClick()
{
    RequeryAndLocate({});
}

void TMDIBaseData::BtEditClick()
{
    RequeryAndLocate({});
}

void TMDIBaseData::BtFindClick()
{
}

void TMDIBaseData::BtDeleteClick()
{
    // Marks take precedence over the current row, but only while the list has rows.
    if (DBGrid1Grid->Bookmarks().Any() && HasRows()) {
        deleteMarked();
        return;
    }
    if (!CanDelete())
        return;
    if (!QueryOkCancel(DeleteQuestion(), QStringLiteral("询问")))
        return;

    const bool hasRow = ADOqData->Active() && !ADOqData->IsEmpty();
    const QVariant key = hasRow ? currentKeyValue() : QVariant();
    // The row that is current once this one is gone: the next one, else the one before.
    QString after;
    // Example: on the middle of three rows, `after` is the third row's key; on the last row, it is
    // the second's.
    if (hasRow) {
        const TBookmark here = ADOqData->GetBookmark();
        ADOqData->Next();
        if (!ADOqData->Eof()) {
            after = currentKey();
        } else {
            ADOqData->Prior();
            if (!ADOqData->Bof())
                after = currentKey();
        }
        // The cursor goes back to the row being deleted before the delete runs.
        ADOqData->GotoBookmark(here);
    }

    // `nameRow` is false: a single delete reports a refusal without naming the row.
    if (!deleteRows(hasRow ? QVariantList{key} : QVariantList{}, false))
        return;
    // For a key other than Code, such as Id, the text in `after` is turned back into a number for
    // numeric fields before Locate; for example "42" becomes 42. Code keys go through LastCode and
    // the case-insensitive locate instead.
    if (const QString keyColumn = ListDelete().keyColumn; keyColumn != QStringLiteral("Code")) {
        ADOqData->Requery();
        if (!after.isEmpty())
            ADOqData->Locate(keyColumn, IsNumericType(ADOqData->FieldByName(keyColumn)->DataType()) ? QVariant(after.toLongLong()) : QVariant(after));
        return;
    }
    LastCode = after;
    RequeryAndLocate(LastCode);
}

bool TMDIBaseData::deleteRows(const QVariantList& keys, bool nameRow)
{
    TListDelete list = ListDelete();
    // The guard's own step is moved into the lambda, so it runs once, before the virtual
    // BeforeDelete receives the key as text.
    list.guard.before = [this, own = std::move(list.guard.before)](TDbConnection& db, const QVariant& key) {
        if (own)
            own(db, key);
        BeforeDelete(key.toString());
    };
    const TDeleteOutcome outcome = TRowGuard::Delete(Db(), list, keys);
    // Failed falls through to the general message after the switch.
    switch (outcome.kind) {
    case TDeleteOutcome::Deleted:
        return true;
    case TDeleteOutcome::Refused:
        ShowInfo(nameRow ? TRowGuard::MarkedRefusal(Db(), list, outcome.key, outcome.text) : outcome.text);
        return false;
    case TDeleteOutcome::Failed:
        break;
    }
    ShowInfo(QStringLiteral("删除出错！"));
    return false;
}

QString TMDIBaseData::MarkedDeleteQuestion(int rows) const
{
    // Example: for 1 row, the question is DeleteQuestion; for 3 rows, it is "是否删除所选的 3 条记录？".
    return rows == 1 ? DeleteQuestion() : QStringLiteral("是否删除所选的 %1 条记录？").arg(rows);
}

void TMDIBaseData::deleteMarked()
{
    TBookmarkList& marks = DBGrid1Grid->Bookmarks();
    // For "all records", the loop walks the whole list and tests each row against the marks;
    // otherwise it walks the bookmark list and skips bookmarks whose rows are gone.
    const bool all = marks.AllRecords();
    // The marked rows, each checked as the current row as a single delete checks it; one
    // refusal deletes none of them. The cursor comes back to its row.
    QVariantList keys;
    const TBookmark here = ADOqData->GetBookmark();
    const auto back = [&] {
        if (here != NullBookmark && ADOqData->BookmarkValid(here))
            ADOqData->GotoBookmark(here);
    };
    {
        // Controls are disabled so the grid does not follow the cursor during the walk. The scope
        // guard clears the flag and re-enables the controls on every exit, including the return on
        // a refusal.
        ADOqData->DisableControls();
        m_checkingMarks = true;
        const auto enable = qScopeGuard([this] {
            m_checkingMarks = false;
            ADOqData->EnableControls();
        });
        bool refused = false;
        const auto check = [&] {
            if (!CanDelete()) {
                refused = true;
                return;
            }
            keys << currentKeyValue();
        };
        if (all) {
            // The loop condition checks `refused`, so the first refusal stops the walk, and the
            // keys gathered so far are dropped by the return at 539.
            for (ADOqData->First(); !ADOqData->Eof() && !refused; ADOqData->Next())
                if (marks.Marked(ADOqData->GetBookmark()))
                    check();
        } else {
            for (int i = 0; i < marks.ListCount() && !refused; ++i) {
                const TBookmark bm = marks.Items(i);
                if (!ADOqData->BookmarkValid(bm))
                    continue;
                ADOqData->GotoBookmark(bm);
                check();
            }
        }
        // The cursor goes back before the refusal test and before the scope guard re-enables the
        // controls.
        back();
        if (refused)
            return;
    }
    // When every marked row has gone, nothing is asked.
    if (keys.isEmpty())
        return;
    if (!QueryOkCancel(MarkedDeleteQuestion(int(keys.size())), QStringLiteral("询问")))
        return;
    if (!deleteRows(keys, true))
        return;
    // Marks are cleared only after a successful delete; the list is read again without a locate.
    marks.Clear();
    LastCode.clear();
    ADOqData->Requery();
}

QString TMDIBaseData::currentKey() const
{
    if (!ADOqData->Active() || ADOqData->IsEmpty())
        return {};
    // ListDelete() is called each time, so the key column follows a descendant's rules.
    const TField* f = ADOqData->FindField(ListDelete().keyColumn);
    return f ? f->AsString() : QString();
}

QVariant TMDIBaseData::currentKeyValue() const
{
    if (!ADOqData->Active() || ADOqData->IsEmpty())
        return {};
    const TField* f = ADOqData->FindField(ListDelete().keyColumn);
    return f ? f->Value() : QVariant();
}

void TMDIBaseData::BtHelpClick()
{
    OpenHelpTopic(HelpTopic);
}

void TMDIBaseData::runReport(TReportAction action)
{
    const TListOutputs& out = ListOutputs();
    // No-op while RunReport is empty; its menu entries are disabled then anyway.
    if (out.RunReport)
        out.RunReport(*this, ReportPath(), action);
}

void TMDIBaseData::NPreviewClick()
{
    runReport(TReportAction::Preview);
}

void TMDIBaseData::NPrintClick()
{
    runReport(TReportAction::Print);
}

void TMDIBaseData::NDesignClick()
{
    runReport(TReportAction::Design);
}

void TMDIBaseData::NExcelClick()
{
    if (const TListOutputs& out = ListOutputs(); out.ExportExcel)
        out.ExportExcel(*this);
}

void TMDIBaseData::N1Click()
{
    // Without a layout code, there is nothing to save into.
    if (!TableCode.isEmpty())
        SaveGridLayout(Db(), TableCode, *DBGrid1);
}

void TMDIBaseData::N2Click()
{
    // EditGridLayout returns true when the dialog saved; only then are the columns rebuilt.
    if (EditGridLayout(TableCode))
        SetupGrid();
}

void TMDIBaseData::DBGrid1DblClick()
{
    // click() on a disabled button does nothing, so a disabled edit button also ignores double
    // clicks.
    BtEdit->click();
}

bool TMDIBaseData::DBGrid1KeyDown(QKeyEvent* event)
{
    // Only an Esc without modifiers closes the window; every other key goes to FormKeyDown.
    if (!IsPlainKey(event, Qt::Key_Escape))
        return FormKeyDown(event);
    close();
    return true;
}

void TMDIBaseData::DBGrid1TitleClick(int column)
{
    if (!ADOqData->Active())
        return;
    const TField* field = ADOqData->FindField(DBGrid1->ColumnField(column));
    // Only the fetched columns can be sorted; calculated and looked-up ones stay as they are.
    if (!field || field->FieldKind() != fkData)
        return;
    const QString name = field->FieldName();
    // Clicking the same column again, in any letter case, keeps SortField, so only the direction
    // changes.
    if (name.compare(SortField, Qt::CaseInsensitive) != 0) {
        // The mark leaves the column that carried it.
        if (const int previous = DBGrid1->ColumnOfField(SortField); previous >= 0)
            DBGrid1->SetSortMark(previous, std::nullopt);
        SortField = name;
    }
    // The first click on a column, which has no mark, sorts ascending; the next click sorts
    // descending, then ascending again, and so on.
    const bool ascending = DBGrid1->SortMark(column) != Qt::AscendingOrder;
    // A list not read to its end is read again in the new order; a whole one is sorted here.
    ADOqData->SetSort(name + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    // The mark is drawn after the title; the title itself stays the column's own.
    DBGrid1->SetSortMark(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}
