/*
 * Runs a modal picker dialog: a toolbar with the mode button and the search box, a read-only grid
 * of rows, and a button panel. Each edit of the search box calls Search, which checks the text,
 * asks the virtual RunSearch for a rows model and hands it to setRows, which keeps it and shows
 * it. Confirming reads the "code" and "Name" columns of the current row into ResultCode and
 * ResultName and accepts, while reject empties both. RunPicker and RunPickerInto wrap one modal
 * run.
 */
#include "uFindCode.h"

#include "uDbEngine.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TFrmFindCode::TFrmFindCode(QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmFindCode"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    TbCaption = new QToolButton(ToolBar1);
    TbCaption->setObjectName(QStringLiteral("TbCaption"));
    TbCaption->setText(QStringLiteral("按编码查找"));
    TbCaption->setMenu(PopupMenu1);
    TbCaption->setPopupMode(QToolButton::InstantPopup);
    Edit1 = new QLineEdit(ToolBar1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("查找内容"));
    ToolBar1->addWidget(TbCaption);
    ToolBar1->addWidget(Edit1);

    DBGrid1 = NewReadOnlyTable(this, "DBGrid1");
    DBGrid1->setShowGrid(true);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->verticalHeader()->hide();

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    BtAdd = new QPushButton(QStringLiteral("增加(&A)"), Panel2);
    BtAdd->setObjectName(QStringLiteral("BtAdd"));
    BtConfirm = new QPushButton(QStringLiteral("确定(&C)"), Panel2);
    BtConfirm->setObjectName(QStringLiteral("BtConfirm"));
    BtCancel = new QPushButton(QStringLiteral("退出(&E)"), Panel2);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->addWidget(BtAdd);
    buttons->addStretch();
    buttons->addWidget(BtConfirm);
    buttons->addWidget(BtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Panel2);
    resize(560, 380);

    setTabOrder(Edit1, DBGrid1);
    setTabOrder(DBGrid1, BtAdd);
    setTabOrder(BtAdd, BtConfirm);
    setTabOrder(BtConfirm, BtCancel);
    setCancelButton(BtCancel);

    // Key presses in the box and the grid reach FormEventFilter, which routes them to Edit1KeyDown
    // and DBGrid1KeyPress.
    Edit1->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    // Each change of the text searches again, so the grid follows typing.
    ConnectGuarded(Edit1, &QLineEdit::textChanged, [this] { Search(); });
    ConnectGuarded(DBGrid1, &QTableView::doubleClicked, [this] { BtConfirmClick(); });
    ConnectGuarded(BtConfirm, &QPushButton::clicked, [this] { BtConfirmClick(); });
    ConnectGuarded(BtCancel, &QPushButton::clicked, [this] { BtCancelClick(); });
    ConnectGuarded(BtAdd, &QPushButton::clicked, [this] { BtAddClick(); });
}

TFrmFindCode::~TFrmFindCode()
{
    // The grid lets go of the rows before they are destroyed.
    DBGrid1->setModel(nullptr);
}

void TFrmFindCode::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clFormCream);
    SetWindowColour(Panel2, clFormCream);
    SetWindowColour(ToolBar1, clFormCream);
    SetTitleColour(DBGrid1, clTitleBlue);
    // The mode goes back to the first one every time the form is initialised.
    FindMode = 0;

    // A preset ResultCode is the search text to start with.
    {
        // With signals blocked, setting the text does not fire textChanged, so the search below
        // runs once, even when ResultCode is empty.
        const QSignalBlocker block(Edit1);
        Edit1->setText(ResultCode);
    }
    Search();
    Edit1->setFocus();
}

void TFrmFindCode::reject()
{
    // Both results are emptied before the dialog closes, so Escape, the close box and 退出 all read
    // as nothing chosen.
    ResultCode.clear();
    ResultName.clear();
    TFrmBaseD::reject();
}

std::unique_ptr<QAbstractItemModel> TFrmFindCode::RunSearch(const QString&)
{
    // The base has no rows, so setRows empties the grid.
    return nullptr;
}

TSearchText::TRefusal TFrmFindCode::SearchRefusal(const QString&) const
{
    return {};
}

void TFrmFindCode::Search()
{
    const bool storable = IsStorableText(Edit1->text());
    if (!storable)
        ShowInfo(UnstorableTextMessage(BoxCaption(Edit1)));
    // A refused text is replaced by the last searched text, with signals blocked so the restore
    // does not search again; the shown rows are kept.
    if (!storable || RefuseSearch(SearchRefusal(Edit1->text()), {Edit1})) {
        const QSignalBlocker block(Edit1);
        Edit1->setText(m_searched);
        return;
    }
    // The text is recorded before the run, so a later refused text reverts to this one even if
    // this run throws.
    m_searched = Edit1->text();
    try {
        setRows(RunSearch(Edit1->text()));
    } catch (const EAbort&) {
        // A silent refusal keeps the rows shown.
    } catch (const EDbError& e) {
        // On a database error the grid is emptied before the message, so no stale rows look like
        // this search's result.
        setRows(nullptr);
        ShowError(e.message());
    } catch (const EDatabaseError& e) {
        setRows(nullptr);
        ShowError(e.message());
    }
}

void TFrmFindCode::setRows(std::unique_ptr<QAbstractItemModel> rows)
{
    // setModel gives the grid a new selection model without deleting the old one, so the old one
    // is deleted here. The old rows are released only after the grid points at the new ones.
    QItemSelectionModel* oldSelection = DBGrid1->selectionModel();
    DBGrid1->setModel(rows.get());
    delete oldSelection;
    m_rows = std::move(rows);   // the former rows go once the grid has let go of them
    // Rows read on as the grid scrolls report a failure here.
    if (const auto* data = qobject_cast<const TDataSetModel*>(m_rows.get()))
        connect(data, &TDataSetModel::dataError, this, [](const QString& message) { ShowError(message); });
    // A width of 0 or none under ColumnWidthRole keeps the grid's own width for that column.
    if (m_rows)
        for (int c = 0; c < m_rows->columnCount(); ++c)
            if (const int w = m_rows->headerData(c, Qt::Horizontal, ColumnWidthRole).toInt(); w > 0)
                DBGrid1->setColumnWidth(c, w);
    // The first row is made current, so Enter or 确定 without moving picks row 0.
    if (m_rows && m_rows->rowCount() > 0 && m_rows->columnCount() > 0)
        DBGrid1->setCurrentIndex(m_rows->index(0, 0));
}

// Each column's name comes from FieldNameRole, else the SQL record's field name, else the display
// title, and the first case-insensitive match wins: a header named "Code" matches "code".
int TFrmFindCode::FieldColumn(const QString& field) const
{
    if (!m_rows)
        return -1;
    const auto* sqlRows = qobject_cast<const QSqlQueryModel*>(m_rows.get());
    for (int c = 0; c < m_rows->columnCount(); ++c) {
        QString name = m_rows->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        if (name.isEmpty() && sqlRows)
            name = sqlRows->record().fieldName(c);
        if (name.isEmpty())
            name = m_rows->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

int TFrmFindCode::currentRow() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    // With no current index, row 0 is used.
    return current.isValid() ? current.row() : 0;
}

int TFrmFindCode::visibleColumnCount() const
{
    // Only columns not hidden count; with no rows the count is 0.
    int n = 0;
    for (int c = 0; m_rows && c < m_rows->columnCount(); ++c)
        if (!DBGrid1->isColumnHidden(c))
            ++n;
    return n;
}

bool TFrmFindCode::FormEventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A handler returning true consumes the key; otherwise the base filter sees it.
        if (watched == Edit1 && Edit1KeyDown(key))
            return true;
        if (watched == DBGrid1 && DBGrid1KeyPress(key))
            return true;
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}

bool TFrmFindCode::Edit1KeyDown(QKeyEvent* event)
{
    // Escape in the box goes to FormKeyDown, whose result decides whether the key is consumed.
    if (IsPlainKey(event, Qt::Key_Escape))
        return FormKeyDown(event);
    // Down or Enter in the box only moves focus to the grid; choosing takes a second Enter there.
    if (IsPlainKey(event, Qt::Key_Down) || IsPlainEnter(event)) {
        DBGrid1->setFocus();
        return true;
    }
    return false;
}

bool TFrmFindCode::DBGrid1KeyPress(QKeyEvent* event)
{
    // Only a plain Enter in the grid confirms; other keys fall through to the grid.
    if (!IsPlainEnter(event))
        return false;
    BtConfirmClick();
    return true;
}

void TFrmFindCode::BtConfirmClick()
{
    // With no rows or no "code" column the dialog stays open and the results are unchanged.
    if (!m_rows || m_rows->rowCount() == 0)
        return;
    const int codeColumn = FieldColumn(QStringLiteral("code"));
    if (codeColumn < 0)
        return;
    const int row = currentRow();
    ResultCode = m_rows->index(row, codeColumn).data(Qt::EditRole).toString();
    ResultName.clear();
    const int nameColumn = FieldColumn(QStringLiteral("Name"));
    // The name is taken only when more than one column is visible and a "Name" column exists;
    // otherwise ResultName stays empty.
    if (visibleColumnCount() > 1 && nameColumn >= 0)
        ResultName = m_rows->index(row, nameColumn).data(Qt::EditRole).toString();
    accept();
}

void TFrmFindCode::BtCancelClick()
{
    // reject empties the results first, then the rows are dropped.
    reject();
    setRows(nullptr);
}

void TFrmFindCode::BtAddClick()
{
}

QString RunPicker(TFrmFindCode& picker, const QString& preset)
{
    // The preset travels in ResultCode, which InitForm copies into the search box as the first
    // search text.
    picker.ResultCode = preset;
    picker.exec();
    // The code is trimmed, so a code of only spaces comes back empty, as if nothing were chosen.
    return picker.ResultCode.trimmed();
}

bool RunPickerInto(TFrmFindCode& picker, QLineEdit* box)
{
    const QString chosen = RunPicker(picker, QString());
    // An empty choice leaves the box's text as it was.
    if (!chosen.isEmpty())
        box->setText(chosen);
    box->setFocus();
    return !chosen.isEmpty();
}
