/*
 * Edits a set of small code tables in one window. A button for each TLookupTable selects its
 * table. OpenTable then loads all of the table's rows, ordered by Code, into the TSqlDataSet and
 * builds the grid's columns from the table's TableStructure rows, and the grid edits the rows in
 * place. Enter walks across a row's shown columns; at the last column it posts the row and moves
 * to the next, appending a new row past the end. F2, F3 and F4 add, save and delete. BeforePost
 * trims every string field and refuses values their column cannot take, so rows are checked
 * however they are posted.
 */
#include "uLookupTables.h"

#include "uDMData.h"
#include "uDataSetModel.h"
#include "uGridLayout.h"
#include "uLayoutGrid.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uSearchText.h"
#include "uSqlDataSet.h"
#include "uVXColors.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Enter in a cell editor takes the value and walks on as Enter on the grid does.
class TFrmLookupTables::TEnterDelegate : public QStyledItemDelegate {
public:
    explicit TEnterDelegate(TFrmLookupTables* window) : QStyledItemDelegate(window), m_window(window) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Only Enter reaching a widget editor is handled; every other event goes to the default
        // filter.
        auto* editor = qobject_cast<QWidget*>(object);
        if (!editor || !IsEnterPress(event))
            return QStyledItemDelegate::eventFilter(object, event);
        // The value is committed before the editor closes, so the row holds it when the walk
        // decides whether to post.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        // The pointer is copied so that the lambda captures the window rather than the delegate.
        TFrmLookupTables* window = m_window;
        RunGuarded([window] { window->DBGrid1EnterKey(); });
        return true;
    }

private:
    TFrmLookupTables* m_window;
};

TFrmLookupTables::TFrmLookupTables(const QList<TLookupTable>& tables, const QString& exitCaption, QWidget* parent)
    : TFrmBaseD(parent)
    , m_tables(tables)
    , m_data(std::make_unique<TSqlDataSet>(&Db()))
    , m_source(std::make_unique<TDataSource>(m_data.get()))
{
    HelpTopic = THelpTopic::DataTables;
    resize(520, 400);
    AdoqData = m_data.get();
    AdoqData->SetName(QStringLiteral("AdoqData"));
    DSData = m_source.get();

    // The table buttons.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QVBoxLayout(Panel1);
    // Buttons are appended in table order, so m_buttons[i] belongs to m_tables[i]; TableButton
    // relies on this.
    for (const TLookupTable& t : std::as_const(m_tables)) {
        QToolButton* b = NewToolButton(Panel1, t.button, t.caption);
        b->setMinimumWidth(76);
        buttons->addWidget(b);
        m_buttons.append(b);
        // The table name is copied so that each button's lambda keeps its own.
        const QString table = t.table;
        ConnectGuarded(b, &QToolButton::clicked, [this, table] { SelectTable(table); });
    }
    buttons->addStretch();
    SBtExit = NewToolButton(Panel1, "SBtExit", exitCaption);
    SBtExit->setMinimumWidth(76);
    buttons->addWidget(SBtExit);

    // The caption of the table.
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::StyledPanel);
    LbTitle = new QLabel(Panel3);
    LbTitle->setObjectName(QStringLiteral("LbTitle"));
    LbTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = LbTitle->font();
    titleFont.setBold(true);
    LbTitle->setFont(titleFont);
    auto* titleRow = new QHBoxLayout(Panel3);
    titleRow->setContentsMargins(4, 4, 4, 4);
    titleRow->addWidget(LbTitle);

    // The grid, edited in place.
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::SelectedClicked);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setItemDelegate(new TEnterDelegate(this));
    DBGrid1Model = new TDataSetModel(DSData, this);
    DBGrid1Model->setEditable(true);
    // Rows are posted by Enter, F3 or moving to another row, as the operator finishes them.
    DBGrid1Model->setAutoPost(false);
    connect(DBGrid1Model, &TDataSetModel::dataError, this, [](const QString& message) { ShowError(message); });
    // However the row is posted, its values lose the blanks around them, as the editors save
    // theirs, and a value its column cannot take is then refused, naming the column and the
    // limit; the row stays for correction.
    AdoqData->BeforePost = [this](TDataSet* data) {
        // A padded value loses its blanks: " A1 " becomes "A1", and a value of blanks only, "   ",
        // becomes null.
        for (int i = 0; i < data->FieldCount(); ++i) {
            TField* f = data->Fields(i);
            if (!IsStringType(f->DataType()) || f->IsNull())
                continue;
            if (const QString typed = f->AsString(), t = typed.trimmed(); t != typed) {
                if (t.isEmpty())
                    f->Clear();
                else
                    f->SetAsString(t);
            }
        }
        // This check runs after trimming, so each limit applies to the value that would be stored.
        for (int i = 0; i < data->FieldCount(); ++i) {
            const TField* f = data->Fields(i);
            const int column = DBGrid1Model->columnOfField(f->FieldName());
            // A field without a grid column is named by the table's title instead of a column
            // header.
            const QString caption =
                column >= 0 ? DBGrid1->model()->headerData(column, Qt::Horizontal).toString() : LbTitle->text();
            if (const QString refusal = TSearchText::EntryRefusal(caption, f->AsString(), CurrentTable, f->FieldName());
                !refusal.isEmpty())
                DatabaseError(refusal);
        }
    };
    m_layout = std::make_unique<TTableViewLayout>(DBGrid1, DBGrid1Model);
    DBGrid1->horizontalHeader()->setSectionsMovable(false);
    DBGrid1Model->bindSelectionModel(DBGrid1->selectionModel());
    // The grid's key presses reach FormEventFilter before the view handles them.
    DBGrid1->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("增加记录"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("删除记录"));
    N2->setObjectName(QStringLiteral("N2"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    // Add, save, delete.
    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFrameShape(QFrame::StyledPanel);
    auto makeButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Panel4);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    BtAdd = makeButton("BtAdd", QStringLiteral("新增(F2)"));
    BtSave = makeButton("BtSave", QStringLiteral("保存(F3)"));
    BtDelete = makeButton("BtDelete", QStringLiteral("删除(F4)"));
    auto* bottom = new QHBoxLayout(Panel4);
    bottom->addStretch();
    bottom->addWidget(BtAdd);
    bottom->addWidget(BtSave);
    bottom->addWidget(BtDelete);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(Panel3);
    right->addWidget(DBGrid1, 1);
    right->addWidget(Panel4);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addLayout(right, 1);

    ConnectGuarded(BtAdd, &QPushButton::clicked, &TFrmLookupTables::BtAddClick);
    ConnectGuarded(BtSave, &QPushButton::clicked, &TFrmLookupTables::BtSaveClick);
    ConnectGuarded(BtDelete, &QPushButton::clicked, &TFrmLookupTables::BtDeleteClick);
    ConnectGuarded(N1, &QAction::triggered, &TFrmLookupTables::BtAddClick);
    ConnectGuarded(N2, &QAction::triggered, &TFrmLookupTables::N2Click);
    connect(SBtExit, &QToolButton::clicked, this, &QWidget::close);
}

TFrmLookupTables::~TFrmLookupTables()
{
    // The grid lets go of the rows before the query goes.
    m_layout.reset();
    // The model is detached before closeData so that it does not read rows that are being closed.
    DBGrid1Model->setDataSource(nullptr);
    try {
        // Errors while closing are dropped, since a destructor must not throw.
        closeData();
    } catch (...) {
    }
}

void TFrmLookupTables::InitForm()
{
    TFrmBaseD::InitForm();
    for (QFrame* p : {Panel1, Panel3, Panel4})
        SetWindowColour(p, clDeskBlue);
    SetTitleColour(DBGrid1, clDeskAmber);
    // The first listed table opens when the window is shown; an empty list leaves the grid empty.
    if (!m_tables.isEmpty())
        SelectTable(m_tables.first().table);
    DBGrid1->setFocus();
}

QToolButton* TFrmLookupTables::TableButton(const QString& table) const
{
    // Relies on m_buttons running parallel to m_tables.
    for (int i = 0; i < m_tables.size(); ++i)
        if (m_tables[i].table == table)
            return m_buttons[i];
    return nullptr;
}

void TFrmLookupTables::SelectTable(const QString& table)
{
    // An unknown name leaves CurrentTable and the grid unchanged.
    for (const TLookupTable& t : std::as_const(m_tables)) {
        if (t.table != table)
            continue;
        CurrentTable = t.table;
        LbTitle->setText(t.title);
        OpenTable();
        return;
    }
}

void TFrmLookupTables::OpenTable()
{
    // Only the editor's own tables reach a statement.
    if (!TableButton(CurrentTable) || !IsSqlIdentifier(CurrentTable))
        return;
    // Closing first cancels any unposted edit of the table shown before.
    closeData();
    AdoqData->SetSQL(QStringLiteral("SELECT * FROM %1 ORDER BY Code").arg(CurrentTable));
    // Changes are written back to CurrentTable, with rows identified by Id.
    AdoqData->SetUpdateTable(CurrentTable, QStringLiteral("Id"));
    AdoqData->Open();
    // Every layout row of the table is a column, visible or not.
    m_layout->ClearColumns();
    for (const TLayoutRow& r : ReadLayoutRows(Db(), CurrentTable)) {
        // A field the layout names but the query lacks gets no column, and k is always the column
        // just added.
        if (!m_layout->AddColumn(r.columnsCode))
            continue;
        const int k = m_layout->ColumnCount() - 1;
        m_layout->SetColumnTitle(k, r.columnsName, Qt::AlignCenter);
        if (r.columnsLength > 0)
            m_layout->SetColumnWidth(k, r.columnsLength);
    }
}

void TFrmLookupTables::closeData()
{
    if (AdoqData->Active()) {
        // Cancel drops an unposted insert or edit, so Close does not post it.
        AdoqData->Cancel();
        AdoqData->Close();
    }
}

void TFrmLookupTables::done(int result)
{
    // However the dialog ends, the dataset is closed first and unposted edits are discarded.
    try {
        closeData();
    } catch (const std::exception&) {
        // Closing never fails for the operator.
    }
    TFrmBaseD::done(result);
}

int TFrmLookupTables::shownColumn(int visual) const
{
    const QHeaderView* h = DBGrid1->horizontalHeader();
    // Scans rightwards from the given visual position for the first column that is not hidden. For
    // example, with visual 1 hidden and visual 2 shown, shownColumn(1) gives the logical index at
    // visual 2; the result is -1 when no shown column is left.
    for (int v = visual; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

void TFrmLookupTables::BtAddClick()
{
    if (!AdoqData->Active())
        return;
    AdoqData->Append();
    // The cursor moves to the first shown column of the appended row, so typing starts there.
    const int first = shownColumn(0);
    if (first >= 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(DBGrid1Model->currentRow(), first));
    DBGrid1->setFocus();
}

void TFrmLookupTables::BtSaveClick()
{
    if (!AdoqData->Active() || AdoqData->IsEmpty())
        return;
    const TField* code = AdoqData->FindField(QStringLiteral("Code"));
    // A row without a Code is not posted, and no message says so.
    if (!code || code->AsString().trimmed().isEmpty())
        return;
    // Nothing is posted unless the row is being inserted or edited.
    if (AdoqData->State() == dsInsert || AdoqData->State() == dsEdit)
        AdoqData->Post();
}

void TFrmLookupTables::BtDeleteClick()
{
    if (!AdoqData->Active() || AdoqData->IsEmpty())
        return;
    // Unlike N2Click, the button and F4 delete without asking.
    AdoqData->Delete();
}

void TFrmLookupTables::N2Click()
{
    if (!AdoqData->Active() || AdoqData->IsEmpty())
        return;
    if (QueryOkCancel(QStringLiteral("是否删除此记录？"), QStringLiteral("询问")))
        AdoqData->Delete();
}

void TFrmLookupTables::DBGrid1EnterKey()
{
    if (!AdoqData->Active())
        return;
    const QHeaderView* h = DBGrid1->horizontalHeader();
    const QModelIndex current = DBGrid1->currentIndex();
    // Without a current cell, the dataset's current row stands in, and it is never below 0.
    const int row = current.isValid() ? current.row() : std::max(DBGrid1Model->currentRow(), 0);
    // The value -1 makes the scan below start at visual position 0.
    const int visual = current.isValid() ? h->visualIndex(current.column()) : -1;
    // Moving within the row needs a current cell; without one, the row is treated as finished.
    if (const int next = shownColumn(visual + 1); next >= 0 && current.isValid()) {
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(row, next));
        return;
    }
    // The last column: a row without its Code goes back to it.
    const TField* code = AdoqData->FindField(QStringLiteral("Code"));
    if (!code || code->AsString().trimmed().isEmpty()) {
        const int codeColumn = DBGrid1Model->columnOfField(QStringLiteral("Code"));
        // On an empty dataset the cursor stays where it is.
        if (codeColumn >= 0 && !AdoqData->IsEmpty())
            DBGrid1->setCurrentIndex(DBGrid1->model()->index(row, codeColumn));
        return;
    }
    if (AdoqData->State() == dsInsert || AdoqData->State() == dsEdit)
        AdoqData->Post();
    // Enter on the last row appends a fresh row, so entry goes on without pressing F2.
    AdoqData->Next();
    if (AdoqData->Eof())
        AdoqData->Append();
    if (const int first = shownColumn(0); first >= 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(DBGrid1Model->currentRow(), first));
}

bool TFrmLookupTables::FormKeyDown(QKeyEvent* event)
{
    // Keys the base class handles take precedence.
    if (TFrmBaseD::FormKeyDown(event))
        return true;
    // Clicking the buttons runs the same handlers as the mouse does.
    if (IsPlainKey(event, Qt::Key_F2))
        BtAdd->click();
    else if (IsPlainKey(event, Qt::Key_F3))
        BtSave->click();
    else if (IsPlainKey(event, Qt::Key_F4))
        BtDelete->click();
    else
        return false;
    return true;
}

bool TFrmLookupTables::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter and Delete are taken from the grid before QTableView acts on them; Delete asks
        // before deleting.
        if (IsPlainEnter(key)) {
            DBGrid1EnterKey();
            return true;
        }
        if (IsPlainKey(key, Qt::Key_Delete)) {
            N2Click();
            return true;
        }
        if (FormKeyDown(key))
            return true;
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}

void TFrmLookupTables::keyPressEvent(QKeyEvent* event)
{
    // Only F2 to F4 reach FormKeyDown here; every other key goes to the base class.
    for (int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        if (IsPlainKey(event, key) && FormKeyDown(event))
            return;
    TFrmBaseD::keyPressEvent(event);
}
