/*
 * Builds a circulation desk window around a TDeskRules object that holds the reader, the mode and
 * the work list. Every action (a button, a function key, a scan in the item box or a grid
 * double-click) calls the rules first. It then says their decision through SayDecision and calls
 * ShowState, which copies what the rules hold into the reader boxes, the total and the
 * TWorkListModel behind the grid. The mode actions F9 to F11 go through SetMode, which clears the
 * desk and rebuilds the grid columns from the mode's layout code. The pickers and the reservation
 * list are virtual and are reached from the rules through callbacks set in the constructor.
 */
#include "uMDIBase.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uFindBook.h"
#include "uFindHuanDate.h"
#include "uFindReader.h"
#include "uGridLayout.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uReaderDetail.h"
#include "uSetInterface.h"
#include "uVXColors.h"
#include "uWorkListModel.h"

#include <QAction>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// m_rules is declared before m_model in the class, so it is built first and the model is handed a
// finished object.
TMDIBase::TMDIBase(const TItemKind& kind, QWidget* parent)
    : TFrmBaseD(parent), m_rules(Db(), kind, AppSession()), m_model(new TWorkListModel(m_rules, this))
{
    setObjectName(QStringLiteral("MDIBase"));
    resize(760, 540);

    // Tool bar.
    BtSave = NewToolButton(this, "BtSave", QStringLiteral(" 保存(F2/ENTER)"), QStringLiteral("确定借出图书,快捷键F2"));
    BtClear = NewToolButton(this, "BtClear", QStringLiteral(" 清空数据(F3)"), QStringLiteral("清空数据,快捷键F3"));
    BtExit = NewToolButton(this, "BtExit", QStringLiteral(" 取消退出(F4)"), QStringLiteral("取消操作并退出,快捷键F4"));
    SbtDest = NewToolButton(this, "SbtDest", QStringLiteral(" 查看预约(F6)"), QStringLiteral("查看预约,快捷键F6"));
    SbtReaderinfo = NewToolButton(this, "SbtReaderinfo", QStringLiteral(" 读者资料(F7)"), QStringLiteral("当前读者资料,快捷键F7"));
    BtInterface = NewToolButton(this, "BtInterface", QStringLiteral("界面(F8)"), QStringLiteral("表格显示控制,快捷键F8"));
    BtHelp = NewToolButton(this, "BtHelp", QStringLiteral("帮助(F1)"), QStringLiteral("显示当前帮助,快捷键F1"));
    // The help button is built and wired but hidden. F1 still reaches BtHelpClick through DeskKey.
    BtHelp->hide();
    auto* tools = new QHBoxLayout;
    for (QToolButton* b : {BtSave, BtClear, BtExit, SbtDest, SbtReaderinfo, BtInterface, BtHelp})
        tools->addWidget(b);
    tools->addStretch();

    // Modes.
    Rb1 = new QRadioButton(QStringLiteral("借书(F9)"), this);
    Rb1->setObjectName(QStringLiteral("Rb1"));
    Rb2 = new QRadioButton(QStringLiteral("续借(F10)"), this);
    Rb2->setObjectName(QStringLiteral("Rb2"));
    Rb3 = new QRadioButton(QStringLiteral("还书(F11)"), this);
    Rb3->setObjectName(QStringLiteral("Rb3"));
    Rb1->setChecked(true);
    // Each mode is an action added to the window with WidgetWithChildrenShortcut, so F9 to F11
    // fire only while the focus is inside this desk. The action runs SetMode through
    // ConnectGuarded.
    auto mode = [this](const char* name, const QKeySequence& key, TDeskMode m) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        ConnectGuarded(a, &QAction::triggered, [this, m] { SetMode(m); });
        return a;
    };
    AtBorrow = mode("AtBorrow", Qt::Key_F9, TDeskMode::Borrow);
    AtRenew = mode("AtRenew", Qt::Key_F10, TDeskMode::Renew);
    AtReturn = mode("AtReturn", Qt::Key_F11, TDeskMode::Return);
    // A radio click triggers the same action, so mouse and key take one path. SetMode then sets
    // all three radios from the mode.
    connect(Rb1, &QRadioButton::clicked, AtBorrow, &QAction::trigger);
    connect(Rb2, &QRadioButton::clicked, AtRenew, &QAction::trigger);
    connect(Rb3, &QRadioButton::clicked, AtReturn, &QAction::trigger);

    // Reader and item boxes.
    EditRCode = new QLineEdit(this);
    EditRCode->setObjectName(QStringLiteral("EditRCode"));
    SbtReader = NewToolButton(this, "SbtReader", QStringLiteral("..."), QStringLiteral("点击按钮或按F5键选择读者"));
    EditBCode = new QLineEdit(this);
    EditBCode->setObjectName(QStringLiteral("EditBCode"));
    SbtBook = NewToolButton(this, "SbtBook", QStringLiteral("..."), QStringLiteral("点击按钮或按F5键选择图书"));
    LbBCode = new QLabel(QStringLiteral("图书编号 (条形码):"), this);
    LbBCode->setObjectName(QStringLiteral("LbBCode"));
    Label4 = new QLabel(QStringLiteral("(输入编码后按回车)"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    // The read-only boxes also get the window's event filter, so the ShortcutOverride test claims
    // the desk's keys in them too.
    auto readOnly = [this](const char* name) {
        QLineEdit* e = NewReadOnlyBox(name);
        e->installEventFilter(this);
        return e;
    };
    EditRName = readOnly("EditRName");
    EditRsort = readOnly("EditRsort");
    EditDept = readOnly("EditDept");
    EditCeQty = readOnly("EditCeQty");
    EditBeQty = readOnly("EditBeQty");
    EditDepo = readOnly("EditDepo");
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(96, 120);
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);

    auto* boxes = new QGridLayout;
    boxes->addWidget(Rb1, 0, 1);
    boxes->addWidget(Rb2, 0, 2);
    boxes->addWidget(Rb3, 0, 3);
    boxes->addWidget(new QLabel(QStringLiteral("读者编号:"), this), 1, 0);
    boxes->addWidget(EditRCode, 1, 1);
    boxes->addWidget(SbtReader, 1, 2);
    boxes->addWidget(LbBCode, 2, 0);
    boxes->addWidget(EditBCode, 2, 1);
    boxes->addWidget(SbtBook, 2, 2);
    boxes->addWidget(Label4, 2, 3);
    const QList<QPair<QString, QLineEdit*>> info{{QStringLiteral("读者姓名:"), EditRName}, {QStringLiteral("读者类别:"), EditRsort},
                                                 {QStringLiteral("读者部门:"), EditDept},  {QStringLiteral("允许借出:"), EditCeQty},
                                                 {QStringLiteral("现已借出:"), EditBeQty}, {QStringLiteral("押  金:"), EditDepo}};
    for (int i = 0; i < info.size(); ++i) {
        // The info pairs go three per row starting at row 3, label then box. For i = 4 (现已借出) the
        // label goes to row 4, column 2, and the box to column 3.
        boxes->addWidget(new QLabel(info[i].first, this), 3 + i / 3, 2 * (i % 3));
        boxes->addWidget(info[i].second, 3 + i / 3, 2 * (i % 3) + 1);
    }
    auto* top = new QHBoxLayout;
    top->addLayout(boxes, 1);
    top->addWidget(Image1);

    // Work list.
    DBGrid1 = NewReadOnlyTable(this, "DBGrid1");
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The layout object binds the grid to the model. SetupGrid later rebuilds its columns from a
    // layout code.
    m_layout = std::make_unique<TTableViewLayout>(DBGrid1, m_model);
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("删除明细"));
    N1->setObjectName(QStringLiteral("N1"));
    ConnectGuarded(N1, &QAction::triggered, &TMDIBase::N1Click);
    // The requested point is in viewport coordinates, so it is mapped from the viewport to place
    // the menu.
    connect(DBGrid1, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    ConnectGuarded(DBGrid1, &QTableView::doubleClicked, &TMDIBase::DBGrid1DblClick);

    Label6 = new QLabel(QStringLiteral("共计:"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    EditQty = new QLineEdit(QStringLiteral("0"), this);
    EditQty->setObjectName(QStringLiteral("EditQty"));
    EditQty->setReadOnly(true);
    EditQty->setAlignment(Qt::AlignRight);
    EditQty->setFixedWidth(60);
    EditQty->setFocusPolicy(Qt::NoFocus);
    Label7 = new QLabel(QStringLiteral("本"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Label6);
    bottom->addWidget(EditQty);
    bottom->addWidget(Label7);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);

    ConnectGuarded(BtSave, &QToolButton::clicked, &TMDIBase::BtSaveClick);
    ConnectGuarded(BtClear, &QToolButton::clicked, &TMDIBase::BtClearClick);
    ConnectGuarded(BtExit, &QToolButton::clicked, &TMDIBase::BtExitClick);
    ConnectGuarded(SbtDest, &QToolButton::clicked, &TMDIBase::SbtDestClick);
    ConnectGuarded(SbtReaderinfo, &QToolButton::clicked, &TMDIBase::SbtReaderinfoClick);
    ConnectGuarded(BtInterface, &QToolButton::clicked, &TMDIBase::BtInterfaceClick);
    ConnectGuarded(BtHelp, &QToolButton::clicked, &TMDIBase::BtHelpClick);
    ConnectGuarded(SbtReader, &QToolButton::clicked, &TMDIBase::SbtReaderClick);
    ConnectGuarded(SbtBook, &QToolButton::clicked, &TMDIBase::SbtBookClick);

    // The two code boxes and the grid are filtered so that Enter, F5, Up and Delete can be handled
    // per control in FormEventFilter.
    for (QWidget* w : {static_cast<QWidget*>(EditRCode), static_cast<QWidget*>(EditBCode), static_cast<QWidget*>(DBGrid1)})
        w->installEventFilter(this);

    // The rules ask for items and a due date through these callbacks. Each callback reaches the
    // virtual picker only when the rules run, by which time a derived desk's override is in place.
    m_rules.pickItem = [this](const QString& preset) { return PickItem(preset); };
    m_rules.pickOnLoanItem = [this](const QString& preset) { return PickOnLoanItem(preset); };
    m_rules.pickDueDate = [this](const QDate& due) { return PickDueDate(due, this); };

    // The look, once every control has its name: the first show is already right.
    setStyleSheet(QStringLiteral("TMDIBase { background: %1; } "
                                 "QHeaderView::section { background: %2; } "
                                 "QLineEdit#EditRCode:focus, QLineEdit#EditBCode:focus { background: %2; } "
                                 "QLabel#Label4, QLabel#Label6, QLabel#Label7, QLineEdit#EditQty { color: %3; }")
                      .arg(clDeskBlue.name(), clDeskAmber.name(), clDeskNote.name()));
}

TMDIBase::~TMDIBase() = default;

void TMDIBase::InitForm()
{
    // The base setup runs first; then the reader box takes the focus.
    TFrmBaseD::InitForm();
    EditRCode->setFocus();
}

void TMDIBase::ProcessBookCode()
{
    // Refused like a code the desk does not know: the box is emptied for the next scan.
    if (!CheckInputText(EditBCode)) {
        EditBCode->clear();
        return;
    }
    // Scan runs the rules on the raw box text. AfterScan then clears the box and redraws.
    AfterScan(Scan(EditBCode->text()));
}

TScanResult TMDIBase::Scan(const QString& text)
{
    // A question: the scan goes on with what the answer allows, or ends as the rule said.
    return m_rules.scan(text, SayDecision);
}

bool TMDIBase::CheckSave()
{
    // The rules' decision is said whether or not saving may go on. Only done tells the caller to
    // proceed.
    const TOutcome check = m_rules.checkSave();
    SayDecision(check.decision);
    return check.done;
}

void TMDIBase::LoadReader()
{
    if (!CheckInputText(EditRCode)) {
        EditRCode->clear();
        return;
    }
    // The code is trimmed before the rules look it up.
    const QString code = EditRCode->text().trimmed();
    bool known = false;
    try {
        const TOutcome load = m_rules.loadReader(code);
        SayDecision(load.decision);
        known = load.done;
    } catch (...) {
        // A load that failed half-way has dropped the reader: the boxes say so too.
        ShowState();
        // The boxes are redrawn first, then the exception is passed on unchanged.
        throw;
    }
    // A code the rules did not load is cleared so the next one can be typed; the decision has
    // already been said.
    if (!known)
        EditRCode->clear();
    ShowState();
}

void TMDIBase::SetupGrid(const QString& tableCode)
{
    ApplyGridLayout(Db(), tableCode, *m_layout);
}

void TMDIBase::SetMode(TDeskMode mode)
{
    // A desk whose item kind cannot be renewed ignores a Renew request and keeps its mode.
    if (mode == TDeskMode::Renew && !m_rules.kind().canRenew)
        return;
    // The rules take the mode first, because BtClearClick's focus choice and TableCode both read
    // it.
    m_rules.setMode(mode);
    Rb1->setChecked(mode == TDeskMode::Borrow);
    Rb2->setChecked(mode == TDeskMode::Renew);
    Rb3->setChecked(mode == TDeskMode::Return);
    ShowModeTexts();
    // Switching modes drops the reader and any unsaved lines, and the grid columns then follow the
    // new mode's layout code.
    BtClearClick();
    SetupGrid(TableCode());
}

void TMDIBase::ShowState()
{
    const TDeskReader& r = m_rules.reader();
    // The code box is overwritten only for a loaded reader; otherwise its text is left as it is.
    if (r.loaded)
        EditRCode->setText(r.code);
    EditRName->setText(r.name);
    EditRsort->setText(r.sortCode);
    EditDept->setText(r.department);
    // Counts and deposit are blank rather than 0 when no reader is loaded. The deposit shows two
    // decimals.
    EditCeQty->setText(r.loaded ? QString::number(m_rules.ceQty()) : QString());
    EditBeQty->setText(r.loaded ? QString::number(r.onLoan) : QString());
    EditDepo->setText(r.loaded ? TMoney::fromDouble(r.deposit).toString(2) : QString());
    // The photo is shown only if its path names an existing file; otherwise the frame is emptied.
    if (r.loaded && !r.photo.isEmpty() && QFileInfo(r.photo).isFile())
        Image1->setPixmap(QPixmap(r.photo));
    else
        Image1->clear();
    EditQty->setText(QString::number(m_rules.total()));
    // The current row is read before the refresh and clamped after it. Row 5 with 3 lines left
    // selects row 2, and no current row (-1) selects row 0.
    const int row = DBGrid1->currentIndex().row();
    m_model->refresh();
    if (m_model->rowCount() > 0)
        DBGrid1->selectRow(std::clamp(row, 0, m_model->rowCount() - 1));
}

void TMDIBase::AfterScan(TScanResult result)
{
    EditBCode->clear();
    ShowState();
    // Only RefusedFocus moves the focus back to the item box; other results leave it as it is.
    if (result == TScanResult::RefusedFocus)
        EditBCode->setFocus();
}

int TMDIBase::currentLine() const
{
    const int row = DBGrid1->currentIndex().row();
    // With no current row but some lines present, the first line is used. With no lines the result
    // stays -1, so callers test lines().isEmpty() first.
    return row < 0 && !m_rules.lines().isEmpty() ? 0 : row;
}

void TMDIBase::BtSaveClick()
{
    // CheckSave has already said why saving is refused.
    if (!CheckSave())
        return;
    const TOutcome saved = m_rules.save();
    // A saved bill has emptied the work list: the grid lets its lines go before the notice shows.
    if (saved)
        m_model->refresh();
    SayDecision(saved.decision);
    if (!saved)
        return;   // the refusal was said; the list stays for another try
    // Reservations are looked up only after a saved return, and are shown before the desk is
    // cleared.
    if (m_rules.mode() == TDeskMode::Return && m_rules.returnedItemsHaveReservations())
        ShowReturnedReservations();
    // After a successful save the desk is emptied for the next reader or item.
    BtClearClick();
}

void TMDIBase::BtClearClick()
{
    m_rules.clear();
    EditRCode->clear();
    EditBCode->clear();
    ShowState();
    // A borrow starts from the reader; renewals and returns start from the item's code.
    if (m_rules.mode() == TDeskMode::Borrow)
        EditRCode->setFocus();
    else
        EditBCode->setFocus();
}

void TMDIBase::BtExitClick()
{
    close();
}

void TMDIBase::SbtReaderClick()
{
    // An empty code means nothing was chosen, and the desk stays as it was.
    const QString code = PickReader(QString());
    if (code.isEmpty())
        return;
    EditRCode->setText(code);
    // The chosen code is loaded as if it had been typed, through the same checks.
    LoadReader();
}

void TMDIBase::SbtBookClick()
{
    // Borrowing needs a reader code in the box before an item is picked, the same test that Enter
    // in the item box makes.
    if (m_rules.mode() == TDeskMode::Borrow && EditRCode->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请先输入读者编号!"));
        return;
    }
    const QString code = PickItem(QString());
    if (code.isEmpty())
        return;
    EditBCode->setText(code);
    EditBCode->setFocus();
    // The picked code goes through the same path as a scanned one, including CheckInputText.
    ProcessBookCode();
}

void TMDIBase::SbtReaderinfoClick()
{
    // The reader box's text is passed as it stands, whether or not it was loaded.
    ShowReaderDetail(EditRCode->text(), this);
}

void TMDIBase::BtInterfaceClick()
{
    // The columns are rebuilt only when the layout editor reports a change.
    if (EditGridLayout(TableCode()))
        SetupGrid(TableCode());
}

void TMDIBase::BtHelpClick()
{
    OpenHelpTopic(HelpTopic);
}

void TMDIBase::N1Click()
{
    // An empty list has no line to remove, and this check keeps currentLine's -1 away from the
    // rules.
    if (m_rules.lines().isEmpty())
        return;
    m_rules.deleteLine(currentLine());
    ShowState();
}

void TMDIBase::DBGrid1DblClick()
{
    if (m_rules.lines().isEmpty())
        return;
    // The rules decide what activating a line means in the current mode. Their decision is said
    // before the redraw.
    SayDecision(m_rules.activateLine(currentLine()).decision);
    ShowState();
}

QString TMDIBase::PickReader(const QString& preset)
{
    TFrmFindReader picker(this);
    // The picker lives only for this call and yields the chosen code or empty.
    return RunPicker(picker, preset);
}

bool TMDIBase::isDeskKey(int key)
{
    // This must list the same keys DeskKey handles, because FormEventFilter claims exactly these
    // on ShortcutOverride so that their KeyPress reaches DeskKey. F5 is handled per box and F9 to
    // F11 by the mode actions, so they are left out.
    switch (key) {
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_Escape: return true;
    default: return false;
    }
}

bool TMDIBase::DeskKey(QKeyEvent* event)
{
    // Escape closes the desk just as F4 does. Each handled key returns true, so no other handler
    // sees it.
    switch (event->key()) {
    case Qt::Key_F1: BtHelpClick(); return true;
    case Qt::Key_F2: BtSaveClick(); return true;
    case Qt::Key_F3: BtClearClick(); return true;
    case Qt::Key_F4: BtExitClick(); return true;
    case Qt::Key_F6: SbtDestClick(); return true;
    case Qt::Key_F7: SbtReaderinfoClick(); return true;
    case Qt::Key_F8: BtInterfaceClick(); return true;
    case Qt::Key_Escape: close(); return true;
    default: return false;
    }
}

bool TMDIBase::FormKeyDown(QKeyEvent* event)
{
    // The read-only reader boxes.
    if (DeskKey(event))
        return true;
    // In the read-only boxes Enter saves, as it does in the grid.
    if (IsEnterPress(event)) {
        BtSaveClick();
        return true;
    }
    return false;
}

bool TMDIBase::FormEventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == EditRCode) {
        // Focus lost to another window or to a popup does not load the reader, and neither does an
        // empty box. Returning false lets the focus change go ahead.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the box for another control of the desk loads the reader.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !EditRCode->text().trimmed().isEmpty())
            LoadReader();
        return false;
    }
    // The desk's keys are the desk's: F1 is the desk's help, not the main window's contents.
    // With Ctrl or Alt they stay the main window's (Ctrl+F2 opens the catalogue).
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as a KeyPress instead of running a
        // shortcut. The keypad modifier is masked off, so only a bare key counts.
        if (isDeskKey(key->key()) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    // Key presses outside the code boxes and the grid, and every other event, go to the base
    // filter.
    if (event->type() != QEvent::KeyPress || !(watched == EditRCode || watched == EditBCode || watched == DBGrid1))
        return TFrmBaseD::FormEventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The shared function keys are tried first in all three controls.
    if (DeskKey(key))
        return true;
    if (watched == EditRCode) {
        // Enter in the reader box moves to the item box. The tab reason is not excluded by the
        // focus-out test above, so leaving the reader box this way loads the reader.
        if (IsEnterPress(key)) {
            EditBCode->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_F5) {
            SbtReaderClick();
            return true;
        }
    } else if (watched == EditBCode) {
        if (key->key() == Qt::Key_Up) {
            EditRCode->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_F5) {
            SbtBookClick();
            return true;
        }
        if (IsEnterPress(key)) {
            // Enter on an empty item box saves the work list. With a code present, borrowing still
            // needs a reader, and a refused code is cleared.
            if (EditBCode->text().trimmed().isEmpty()) {
                BtSaveClick();
            } else if (m_rules.mode() == TDeskMode::Borrow && EditRCode->text().trimmed().isEmpty()) {
                ShowInfo(QStringLiteral("请先输入读者编号!"));
                EditBCode->clear();
            } else {
                ProcessBookCode();
            }
            return true;
        }
    } else if (watched == DBGrid1) {
        if (IsEnterPress(key)) {
            BtSaveClick();
            return true;
        }
        // Delete removes the current line, as the 删除明细 menu item does.
        if (key->key() == Qt::Key_Delete) {
            N1Click();
            return true;
        }
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}

bool TMDIBase::CloseQuery()
{
    // The exit is confirmed only when unsaved lines exist; otherwise the desk closes at once.
    return !m_rules.hasUnsavedLines() || ConfirmExitUnsaved();
}
