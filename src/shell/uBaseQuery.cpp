/*
 * Builds the base result window and wires its controls and data. The constructor creates the query
 * on the shared connection, a data source over it, the tool bar with its print and layout menus,
 * the caption panel, the read-only grid with its model, footer and kept-columns layout, and the
 * row-count panel. InitForm colours the window and builds the grid's columns from the layout code
 * ModuleTable gives for the window's object name. Each time the query opens, the footer's sum
 * fields are handed to it and the count is shown, filled in later if its totals are still being
 * read. Print and preview first copy header lines and footer texts into the printer, and closing
 * or destroying the window closes the query.
 */
#include "uBaseQuery.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uDataSetModel.h"
#include "uGridLayout.h"
#include "uGridPrinter.h"
#include "uListGrid.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uSetInterface.h"
#include "uSqlDataSet.h"
#include "uTableFooter.h"
#include "uVXColors.h"
#include "uVXExcelExport.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// One value shared by every query window: each InitForm clears it and PreparePrint prints it as
// the second centred header line, so it holds whatever the most recently activated window set.
QString PrintTitle;

namespace {
// Adds an action with the given text to `menu` and gives it the object name `name`.
QAction* menuAction(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
} // namespace

TMDIBaseQuery::TMDIBaseQuery(QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_query(std::make_unique<TSqlDataSet>(&Db()))
    , m_source(std::make_unique<TDataSource>(m_query.get()))
{
    setObjectName(QStringLiteral("MDIBaseQuery"));
    resize(760, 520);
    ADOQueryBill = m_query.get();
    ADOQueryBill->SetName(QStringLiteral("ADOQueryBill"));
    // Runs on every open of ADOQueryBill, including a rerun after a title click, so the sums and
    // count follow each new result.
    ADOQueryBill->AfterOpen = [this](TDataSet*) { ADOQueryBillAfterOpen(); };
    DataSource1 = m_source.get();

    // Tool bar.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BtFind = NewToolButton(ToolBar1, "BtFind", QStringLiteral(" 查询(&F) "), QStringLiteral("按条件进行查询,,快捷键[Alt+F]"));
    BtPrint = NewToolButton(ToolBar1, "BtPrint", QStringLiteral(" 打印(&P) "), QStringLiteral("打印表格数据,快捷键[Alt+P]"));
    BtInterface = NewToolButton(ToolBar1, "BtInterface", QStringLiteral(" 界面(&I) "), QStringLiteral("界面显示控制及保存,,快捷键[Alt+I]"));
    BtExit = NewToolButton(ToolBar1, "BtExit", QStringLiteral(" 关闭(&E) "), QStringLiteral("关闭本窗口,快捷键[Alt+E]"));
    BtHelp = NewToolButton(ToolBar1, "BtHelp", QStringLiteral(" 帮助(&H) "), QStringLiteral("显示当前帮助,快捷键[Alt+H]"));
    // F1 presses it wherever the focus is (search boxes pass their keys to the window).
    setHelpButton(BtHelp);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = menuAction(PopupMenu1, "N1", QStringLiteral("打印报表"));
    N4 = menuAction(PopupMenu1, "N4", QStringLiteral("打印预览"));
    N7 = menuAction(PopupMenu1, "N7", QStringLiteral("导出Excel"));
    BtPrint->setMenu(PopupMenu1);
    BtPrint->setPopupMode(QToolButton::InstantPopup);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    NSaveLayout = menuAction(PopupMenu2, "NSaveLayout", QStringLiteral("界面保存"));
    NEditLayout = menuAction(PopupMenu2, "NEditLayout", QStringLiteral("界面控制"));
    BtInterface->setMenu(PopupMenu2);
    BtInterface->setPopupMode(QToolButton::InstantPopup);

    // BtHelp is created like the others but left out of the bar and hidden; it stays clickable
    // through setHelpButton for F1.
    for (QToolButton* b : {BtFind, BtPrint, BtInterface, BtExit})
        ToolBar1->addWidget(b);
    // The help button stays hidden (F1 presses it), out of the bar's layout.
    BtHelp->hide();

    // The condition caption.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    LbCaption = new QLabel(QStringLiteral("日期:"), Panel1);
    LbCaption->setObjectName(QStringLiteral("LbCaption"));
    LbCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* captionRow = new QHBoxLayout(Panel1);
    captionRow->setContentsMargins(6, 3, 6, 3);
    captionRow->addWidget(LbCaption, 1);

    // The result grid and its footer.
    DBGridEh1 = NewReadOnlyTable(this, "DBGridEh1");
    DBGridEh1->setSortingEnabled(false);
    DBGridEh1->horizontalHeader()->setSectionsClickable(true);
    DBGridEh1->horizontalHeader()->setSortIndicatorShown(false);
    // The model reads rows through DataSource1; its data errors reach the operator as message
    // boxes instead of being dropped.
    DBGridEh1Model = new TDataSetModel(DataSource1, this);
    DBGridEh1Model->setTotalsInBackground(true);
    connect(DBGridEh1Model, &TDataSetModel::dataError, this, [](const QString& message) { ShowError(message); });
    m_layout = std::make_unique<TKeptColumnsLayout>(DBGridEh1, DBGridEh1Model);
    DBGridEh1Footer = new TTableFooter(DBGridEh1, this);
    AttachKeyHandler(DBGridEh1);

    // The number of rows.
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Label1 = new QLabel(QStringLiteral("共"), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    LbQty = new QLabel(QStringLiteral("0"), Panel2);
    LbQty->setObjectName(QStringLiteral("LbQty"));
    Label2 = new QLabel(QStringLiteral("条记录"), Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* countRow = new QHBoxLayout(Panel2);
    countRow->setContentsMargins(6, 3, 6, 3);
    countRow->addWidget(Label1);
    countRow->addWidget(LbQty);
    countRow->addWidget(Label2);
    countRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel1);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(DBGridEh1Footer);
    layout->addWidget(Panel2);

    m_printer = std::make_unique<TGridPrinter>(DBGridEh1);
    PrintDBGridEh1 = m_printer.get();

    ConnectGuarded(BtFind, &QToolButton::clicked, [this] { BtFindClick(); });
    // Closing is wired directly, not through ConnectGuarded, and leads to done(), which closes the
    // query.
    connect(BtExit, &QToolButton::clicked, this, &QWidget::close);
    ConnectGuarded(BtHelp, &QToolButton::clicked, [this] { BtHelpClick(); });
    ConnectGuarded(N1, &QAction::triggered, &TMDIBaseQuery::N1Click);
    ConnectGuarded(N4, &QAction::triggered, &TMDIBaseQuery::N4Click);
    ConnectGuarded(N7, &QAction::triggered, [this] { N7Click(); });
    ConnectGuarded(NSaveLayout, &QAction::triggered, &TMDIBaseQuery::NSaveLayoutClick);
    ConnectGuarded(NEditLayout, &QAction::triggered, &TMDIBaseQuery::NEditLayoutClick);
    ConnectGuarded(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, &TMDIBaseQuery::DBGridEh1TitleClick);
}

TMDIBaseQuery::~TMDIBaseQuery()
{
    // The grid lets go of the rows before the query goes.
    m_layout.reset();
    // Detaching the model before Close keeps the model from reading the query's rows while they
    // are released.
    DBGridEh1Model->setDataSource(nullptr);
    m_query->Close();
}

TLayoutGrid& TMDIBaseQuery::GridLayout()
{
    return *m_layout;
}

void TMDIBaseQuery::InitForm()
{
    TFrmBaseD::InitForm();
    // Only the statistics windows print a second header line; they set it when activated.
    PrintTitle.clear();
    SetWindowColour(Panel1, clFormCream);
    SetWindowColour(Panel2, clFormCream);
    SetWindowColour(ToolBar1, clTitleBlue);
    SetTitleColour(DBGridEh1, clTitleBlue);
    if (!ConditionCaption.isEmpty())
        LbCaption->setText(ConditionCaption);

    // The columns of the window's layout; a window without one shows none.
    const QVariant code = Db().scalar(QStringLiteral("SELECT TableCode FROM ModuleTable WHERE ModuleCode = ?"), {objectName()});
    if (!code.isValid()) {
        m_layout->ClearColumns();
        return;
    }
    TableCode = code.toString();
    SetupGrid();
}

bool TMDIBaseQuery::event(QEvent* event)
{
    // The base handles the event first, and its result is returned unchanged; FormActivate runs
    // after it on every activation, not only the first.
    const bool done = TFrmBaseD::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return done;
}

void TMDIBaseQuery::done(int result)
{
    // Runs for accept, reject and the close box alike, so the rows are released whichever way the
    // window closes.
    ADOQueryBill->Close();
    TFrmBaseD::done(result);
}

void TMDIBaseQuery::SetConditionCaption(const QString& caption)
{
    ConditionCaption = caption;
    LbCaption->setText(caption);
}

void TMDIBaseQuery::SetupGrid()
{
    // Repainting is suspended while the columns are rebuilt, so the grid is drawn once with the
    // finished layout.
    DBGridEh1->setUpdatesEnabled(false);
    ApplyGridLayout(Db(), TableCode, *m_layout);
    DBGridEh1->setUpdatesEnabled(true);
}

void TMDIBaseQuery::BtFindClick()
{
    // Resets to an empty condition; a descendant's override fills it again after calling this.
    Condition = TSqlCondition();
}

void TMDIBaseQuery::BtHelpClick()
{
    OpenHelpTopic(HelpTopic);
}

void TMDIBaseQuery::FormActivate()
{
}

void TMDIBaseQuery::PreparePrint()
{
    TGridPrinter& p = *PrintDBGridEh1;
    p.Title = windowTitle();
    p.CenterLines = QStringList(5);
    p.LeftLines = QStringList(5);
    p.CenterLines[0] = AppSession().params.corpName;
    p.CenterLines[1] = PrintTitle;
    p.CenterLines[3].clear();
    p.LeftLines[4] = ConditionCaption;
    // The footer row as the grid shows it, its figures read now when they are still on their way.
    if (ADOQueryBill->Active() && !ADOQueryBill->TotalsKnown())
        (void)ADOQueryBill->TotalCount();
    p.FooterVisible = true;
    p.Footer.clear();
    // Only columns whose footer shows text are copied, keyed by column index; e.g. a sum under
    // column 3 alone gives one entry at 3.
    for (int c = 0; c < DBGridEh1->model()->columnCount(); ++c)
        if (const QString text = DBGridEh1Footer->ColumnText(c); !text.isEmpty())
            p.Footer.insert(c, {text, DBGridEh1Footer->ColumnAlignment(c)});
}

void TMDIBaseQuery::N1Click()
{
    PreparePrint();
    PrintDBGridEh1->Print(this);
}

void TMDIBaseQuery::N4Click()
{
    PreparePrint();
    PrintDBGridEh1->Preview(this);
}

void TMDIBaseQuery::N7Click()
{
    TVXExcelExportEh::ExportGrid(QString(), QString(), {ADOQueryBill, ShownColumns(*m_layout, *DBGridEh1Model)});
}

void TMDIBaseQuery::NSaveLayoutClick()
{
    // A window without a layout code has nothing to save to, so the click is ignored without a
    // message.
    if (TableCode.isEmpty())
        return;
    try {
        SaveGridLayout(Db(), TableCode, *m_layout);
    } catch (const EDbError& e) {
        ShowError(e.message());
    }
}

void TMDIBaseQuery::NEditLayoutClick()
{
    if (EditGridLayout(TableCode))
        SetupGrid();
}

void TMDIBaseQuery::DBGridEh1TitleClick(int column)
{
    if (!ADOQueryBill->Active())
        return;
    const TField* field = DBGridEh1Model->fieldAt(column);
    // Only the fetched columns can be sorted; calculated and looked-up ones stay as they are.
    if (!field || field->FieldKind() != fkData)
        return;
    // Rows not read yet: the query runs again in the new order, shown from its top.
    try {
        // Whether rows remain unread must be asked before SetSort, which may rerun the query. With
        // 200 of 5000 rows read, the rerun shows the new order from its first row, so the view
        // jumps to the top; with all rows read, the scroll position is kept.
        const bool rerun = ADOQueryBill->CanFetchMore();
        ADOQueryBill->SetSort(field->FieldName());
        if (rerun)
            DBGridEh1->scrollToTop();
    } catch (const EDatabaseError& e) {
        ShowError(e.message());
    } catch (const EDbError& e) {
        ShowError(e.message());
    }
}

void TMDIBaseQuery::ADOQueryBillAfterOpen()
{
    // Rows not read yet are counted, with the footer's sums, by one query read in the
    // background: the window shows its first screen at once and the figures follow.
    ADOQueryBill->SetSumFields(DBGridEh1Footer->SumFields());
    showCount();
}

void TMDIBaseQuery::showCount()
{
    // While the totals are still being read, an ellipsis stands in for the number, and a callback
    // runs showCount again once they are ready.
    if (!ADOQueryBill->TotalsKnown()) {
        LbQty->setText(QStringLiteral("…"));
        // The QPointer turns null if the window is destroyed before the totals arrive, and the
        // callback then does nothing.
        QPointer<TMDIBaseQuery> self(this);
        ADOQueryBill->ReadTotalsLater([self] {
            if (self)
                RunGuarded([&] { self->showCount(); });
        });
        return;
    }
    LbQty->setText(QString::number(ADOQueryBill->TotalCount()));
}
