/*
 * Shows the classes of table Type as a tree filled a level at a time, beside a grid of the current
 * class's children; an operator with the right can add, rename and delete classes, and any caller
 * can choose one. Each node keeps its class key under kCodeRole and, under kReadRole, whether its
 * children are already in the tree. The tree is kept one level ahead of what is open, so a class
 * with sub-classes shows its expand button, and FindParentNode places rows by walking their keys a
 * level at a time. Changing the current node reopens AdoqType on that class's children. OK, Enter
 * and double clicks all end in choose, which fills SelSortCode and SelSKey and accepts the dialog.
 */
#include "uSortSet.h"

#include <QLineEdit>

#include "uAppSession.h"
#include "uClassTable.h"
#include "uDMData.h"
#include "uDataSetModel.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uSortSetEdit.h"
#include "uSqlDataSet.h"
#include "uVXColors.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The root's label and also the window's title.
const QString kRootText = QStringLiteral("中图分类简表");
// Item data roles: the node's TTreeCode key here, and on the next role whether the node's children
// have been added.
constexpr int kCodeRole = Qt::UserRole;
// Set to true by InitForm or readChildren; a node without the role reads as false, so a newly
// added node counts as unread.
constexpr int kReadRole = Qt::UserRole + 1;

}

// AdoqType reaches the grid through m_source and m_model. The dataset has no Qt parent: it is
// owned here and deleted in the destructor.
TFrmSortSet::TFrmSortSet(QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_source(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("FrmSortSet"));
    setWindowTitle(kRootText);
    HelpTopic = THelpTopic::Classes;

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    TbtAdd = NewToolButton(ToolBar1, "TbtAdd", QStringLiteral("新增(&A)"));
    TbtEdit = NewToolButton(ToolBar1, "TbtEdit", QStringLiteral("修改(&E)"));
    TbtDelete = NewToolButton(ToolBar1, "TbtDelete", QStringLiteral("删除(&D)"));
    TbtOk = NewToolButton(ToolBar1, "TbtOk", QStringLiteral("确定(&O)"));
    TbtExit = NewToolButton(ToolBar1, "TbtExit", QStringLiteral("取消(&C)"));
    TbtHelp = NewToolButton(ToolBar1, "TbtHelp", QStringLiteral("帮助(&H)"));
    for (QToolButton* b : {TbtAdd, TbtEdit, TbtDelete})
        ToolBar1->addWidget(b);
    ToolBar1->addSeparator();
    for (QToolButton* b : {TbtOk, TbtExit})
        ToolBar1->addWidget(b);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(TbtHelp);
    allowChanges(false);   // until the operator's right is read

    Tvtemp = new QTreeWidget(this);
    Tvtemp->setObjectName(QStringLiteral("Tvtemp"));
    Tvtemp->setHeaderHidden(true);
    Tvtemp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tvtemp->setExpandsOnDoubleClick(false);   // a double click chooses
    Tvtemp->setColumnCount(1);
    // Long class names scroll sideways instead of being cut.
    Tvtemp->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Tvtemp->header()->setStretchLastSection(false);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    AdoqType = new TSqlDataSet(&Db());
    m_source->SetDataSet(AdoqType);
    m_model = new TDataSetModel(m_source.get(), this);
    // Errors the model reports while reading the dataset are shown to the operator as messages.
    connect(m_model, &TDataSetModel::dataError, this, [](const QString& message) { ShowError(message); });
    DBGrid1 = NewReadOnlyTable(Panel1, "DBGrid1");
    DBGrid1->setModel(m_model);
    m_model->bindSelectionModel(DBGrid1->selectionModel());
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    Label1 = new QLabel(QStringLiteral("说明：双击所选类别或按确定选定退出！"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* right = new QVBoxLayout(Panel1);
    right->setContentsMargins(0, 0, 0, 4);
    right->addWidget(DBGrid1, 1);
    right->addWidget(Label1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(Tvtemp);
    split->addWidget(Panel1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 340});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(split, 1);
    resize(660, 460);

    setTabOrder(Tvtemp, DBGrid1);
    AttachKeyHandler(Tvtemp);
    AttachKeyHandler(DBGrid1);
    // Key presses in the tree go through FormEventFilter, where Enter chooses the current class.
    Tvtemp->installEventFilter(this);

    // A change of current node (by click or arrow keys) refills the grid with that class's
    // children. An expansion reads the level below. A double click chooses, because expansion on
    // double click is turned off.
    ConnectGuarded(Tvtemp, &QTreeWidget::currentItemChanged, &TFrmSortSet::TvtempClick);
    ConnectGuarded(Tvtemp, &QTreeWidget::itemExpanded, &TFrmSortSet::TvtempExpanding);
    ConnectGuarded(Tvtemp, &QTreeWidget::itemDoubleClicked, &TFrmSortSet::TbtOkClick);
    ConnectGuarded(DBGrid1, &QTableView::doubleClicked, &TFrmSortSet::DBGrid1DblClick);
    ConnectGuarded(TbtAdd, &QToolButton::clicked, &TFrmSortSet::TbtAddClick);
    ConnectGuarded(TbtEdit, &QToolButton::clicked, &TFrmSortSet::TbtEditClick);
    ConnectGuarded(TbtDelete, &QToolButton::clicked, &TFrmSortSet::TbtDeleteClick);
    ConnectGuarded(TbtOk, &QToolButton::clicked, &TFrmSortSet::TbtOkClick);
    ConnectGuarded(TbtExit, &QToolButton::clicked, &TFrmSortSet::TbtExitClick);
    ConnectGuarded(TbtHelp, &QToolButton::clicked, &TFrmSortSet::TbtHelpClick);
}

// The grid and the source let go of AdoqType before it is deleted, so neither is left pointing at
// a deleted dataset.
TFrmSortSet::~TFrmSortSet()
{
    DBGrid1->setModel(nullptr);
    m_source->SetDataSet(nullptr);
    delete AdoqType;
}

QString TFrmSortSet::NodeKey(const QTreeWidgetItem* node)
{
    // Gives the key stored by addNode or InitForm; a null node, or one without the role, gives an
    // empty key.
    return node ? node->data(0, kCodeRole).value<TTreeCode>().sKey : QString();
}

bool TFrmSortSet::ChildrenRead(const QTreeWidgetItem* node)
{
    return node && node->data(0, kReadRole).toBool();
}

QTreeWidgetItem* TFrmSortSet::addNode(QTreeWidgetItem* parent, const QString& key, const QString& code, const QString& name)
{
    // The text is the class number and the name joined by one space: code "A1" with name "X" shows
    // as "A1 X". Only the key role is set, so the new node counts as unread.
    auto* node = new QTreeWidgetItem(parent, {code + u' ' + name});
    node->setData(0, kCodeRole, QVariant::fromValue(TTreeCode{key}));
    return node;
}

void TFrmSortSet::allowChanges(bool allowed)
{
    // The add, edit and delete handlers test m_mayChange as well, so reaching them other than by
    // their buttons still does nothing without the right.
    m_mayChange = allowed;
    for (QToolButton* b : {TbtAdd, TbtEdit, TbtDelete})
        b->setEnabled(allowed);
}

void TFrmSortSet::refuseChanges()
{
    allowChanges(false);
    ShowInfo(TClassTable::NoRightMessage);
}

// Clears the previous choice, reads the right again, rebuilds the tree from scratch and shows the
// top-level classes in the grid.
void TFrmSortSet::InitForm()
{
    TFrmBaseD::InitForm();
    SelSortCode.clear();
    SelSKey.clear();
    // Without the right, or when it cannot be read, the tree only chooses.
    allowChanges(false);
    allowChanges(TClassTable(Db()).MayChange(AppSession().operatorCode));
    {
        // Signals are blocked while the tree is rebuilt, so clearing it and setting the current
        // item run neither TvtempClick nor TvtempExpanding on half-built nodes. The grid is filled
        // once, explicitly, after the block.
        const QSignalBlocker block(Tvtemp);
        Tvtemp->clear();
        m_root = new QTreeWidgetItem(Tvtemp, {kRootText});
        m_root->setData(0, kCodeRole, QVariant::fromValue(TTreeCode{TClassTable::RootKey}));
        // The root's children are read right here, so expanding the root never reads them again.
        m_root->setData(0, kReadRole, true);
        // Key order puts every parent before its children. A row whose parent has no node
        // (inconsistent data) has no place in the tree and is left out.
        for (const TClassRow& row : TClassTable(Db()).TopLevels()) {
            QTreeWidgetItem* parent = FindParentNode(row.ParentKey);
            if (!parent)
                continue;
            addNode(parent, row.sKey, row.SortCode, row.SortName);
        }
        // The top-level classes have had their children read with them.
        for (int i = 0; i < m_root->childCount(); ++i)
            m_root->child(i)->setData(0, kReadRole, true);
        Tvtemp->setCurrentItem(m_root);
    }
    showChildren(TClassTable::RootKey);
}

void TFrmSortSet::FormShow()
{
    TFrmBaseD::FormShow();
    SetWindowColour(this, clEditBlue);
    SetWindowColour(Panel1, clEditBlue);
    SetWindowColour(ToolBar1, clEditBlue);
    // The tool bar's style paints over its palette; a style sheet colours it.
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background-color: %1; border: 0px; }").arg(clEditBlue.name()));
    SetTitleColour(DBGrid1, clDeskAmber);
    // Expanding the root fires TvtempExpanding for it. That finds every top-level class already
    // marked read and reads nothing.
    if (m_root)
        m_root->setExpanded(true);
    Tvtemp->setFocus();
}

// Walks down from the root one KeyStep prefix at a time, at each level taking the child whose key
// equals the prefix. With a KeyStep of 4 and parentKey "00010002", levels is 2: the walk looks for
// a root child keyed "0001", then for its child keyed "00010002". Only nodes already in the tree
// can be found, so a parent whose level was never read gives null.
QTreeWidgetItem* TFrmSortSet::FindParentNode(const QString& parentKey) const
{
    if (!m_root)
        return nullptr;
    // The root's own key is answered here, since the walk below never returns the root.
    if (parentKey == TClassTable::RootKey)
        return m_root;
    QTreeWidgetItem* node = m_root;
    const int levels = int(parentKey.size()) / TClassTable::KeyStep;
    for (int level = 1; level <= levels; ++level) {
        const QString wanted = parentKey.left(level * TClassTable::KeyStep);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (NodeKey(node->child(i)) == wanted)
                next = node->child(i);
        if (!next)
            return nullptr;
        node = next;
    }
    // A key that is not whole levels names no node.
    return node != m_root && NodeKey(node) == parentKey ? node : nullptr;
}

// Appends the class's children in the order Children returns them, then marks the node read. It
// does not test the flag itself, so callers check ChildrenRead first to keep children from being
// added twice.
void TFrmSortSet::readChildren(QTreeWidgetItem* node)
{
    for (const TClassRow& row : TClassTable(Db()).Children(NodeKey(node)))
        addNode(node, row.sKey, row.SortCode, row.SortName);
    node->setData(0, kReadRole, true);
}

void TFrmSortSet::TvtempExpanding(QTreeWidgetItem* node)
{
    // The tree holds one level more than is open, so every class with sub-classes shows its
    // expand button. Each class's children are read once.
    TWaitCursor wait;
    for (int i = 0; i < node->childCount(); ++i)
        if (!ChildrenRead(node->child(i)))
            readChildren(node->child(i));
}

// Reopens AdoqType on the direct children of parentKey, in key order; the root's key gives the
// top-level classes. sKey is fetched but left out of the grid's columns, and DBGrid1DblClick
// chooses by it.
void TFrmSortSet::showChildren(const QString& parentKey)
{
    // Closed before the SQL changes. The key is passed as a bound parameter, never spliced into
    // the statement text.
    AdoqType->Close();
    AdoqType->SetSQL(QStringLiteral("SELECT sKey, SortCode, SortName FROM Type WHERE ParentKey = ? ORDER BY sKey"), {parentKey});
    AdoqType->Open();
    if (TField* f = AdoqType->FindField(QStringLiteral("SortCode")))
        f->SetDisplayLabel(QStringLiteral("类目分类号"));
    if (TField* f = AdoqType->FindField(QStringLiteral("SortName")))
        f->SetDisplayLabel(QStringLiteral("类目名称"));
    m_model->setFieldNames({QStringLiteral("SortCode"), QStringLiteral("SortName")});
    DBGrid1->setColumnWidth(0, 110);
}

void TFrmSortSet::TvtempClick()
{
    if (QTreeWidgetItem* node = Tvtemp->currentItem())
        showChildren(NodeKey(node));
}

// Clears the previous choice and fills SelSortCode and SelSKey only from a row the table still
// has. The dialog is accepted either way, so an empty key, the root's key or a class deleted
// elsewhere closes it with nothing chosen.
void TFrmSortSet::choose(const QString& key)
{
    SelSortCode.clear();
    SelSKey.clear();
    TClassRow row;
    if (!key.isEmpty() && key != TClassTable::RootKey && TClassTable(Db()).Row(key, &row)) {
        SelSortCode = row.SortCode;
        SelSKey = row.sKey;
    }
    accept();
}

// The OK button, a double click in the tree and Enter all come here. With no current node NodeKey
// is empty, so nothing is chosen.
void TFrmSortSet::TbtOkClick()
{
    choose(NodeKey(Tvtemp->currentItem()));
}

// Returns true only when the key was Enter and has been handled, so the tree does not act on it as
// well.
bool TFrmSortSet::TvtempKeyPress(QKeyEvent* event)
{
    if (!IsPlainEnter(event))
        return false;
    TbtOkClick();
    return true;
}

// Chooses the class on the grid's current row. With the dataset closed or empty the key stays
// empty, which closes the dialog with nothing chosen.
void TFrmSortSet::DBGrid1DblClick()
{
    QString key;
    if (AdoqType->Active() && AdoqType->RecordCount() > 0)
        if (const TField* f = AdoqType->FindField(QStringLiteral("sKey")))
            key = f->AsString();
    choose(key);
}

void TFrmSortSet::TbtExitClick()
{
    close();
}

// Adds a class under the tree's current node; the root adds a top-level class. AddClass reports a
// missing right, a full key range or a vanished parent as results, and hands back the new key.
// Only a success touches the tree.
void TFrmSortSet::TbtAddClick()
{
    if (!m_mayChange)
        return;
    QTreeWidgetItem* parent = Tvtemp->currentItem();
    if (!parent) {
        ShowInfo(QStringLiteral("请选择左边父类别名称!"));
        return;
    }
    TFrmSortSetEdit edit(this);
    // An empty class number adds nothing. The edit dialog trims, so a number of blanks alone
    // counts as empty.
    if (edit.exec() != QDialog::Accepted || edit.SortCodeText.isEmpty())
        return;
    const QString parentKey = NodeKey(parent);
    QString key;
    TClassTable::TResult result;
    try {
        result = TClassTable(Db()).AddClass(AppSession().operatorCode, parentKey, edit.SortCodeText, edit.SortNameText, &key);
    } catch (const EDbError&) {
        ShowInfo(QStringLiteral("保存失败！"));
        return;
    }
    // The rule checks the right again at the save, so it can refuse even though the buttons were
    // enabled. The buttons are then disabled.
    if (result == TClassTable::TResult::NoRight) {
        refuseChanges();
        return;
    }
    if (result == TClassTable::TResult::Full) {
        ShowInfo(QStringLiteral("该分类已用完,请重建分类!"));
        return;
    }
    if (result == TClassTable::TResult::Gone) {
        ShowInfo(QStringLiteral("该记录已被其他用户删除！"));
        return;
    }
    // A node shown has had its children read (its parent's opening read them); should one not
    // have, it reads them now, the new one with them, since a node added alone would make the
    // rest look read.
    if (ChildrenRead(parent))
        addNode(parent, key, edit.SortCodeText, edit.SortNameText);
    else
        readChildren(parent);
    // Shows the parent's children in the grid again, now including the new class.
    showChildren(parentKey);
}

// Renames the current class, never the root. The row is read again first, so a class deleted
// elsewhere is reported before the dialog opens; EditClass can still answer NoRight or Gone at the
// save.
void TFrmSortSet::TbtEditClick()
{
    if (!m_mayChange)
        return;
    QTreeWidgetItem* node = Tvtemp->currentItem();
    if (!node || node == m_root)
        return;
    const QString key = NodeKey(node);
    TClassRow row;
    if (!TClassTable(Db()).Row(key, &row)) {
        ShowInfo(QStringLiteral("该记录已被其他用户删除！"));
        return;
    }
    TFrmSortSetEdit edit(this);
    edit.SortCodeText = row.SortCode;
    edit.SortNameText = row.SortName;
    if (edit.exec() != QDialog::Accepted)
        return;
    TClassTable::TResult result;
    try {
        result = TClassTable(Db()).EditClass(AppSession().operatorCode, key, edit.SortCodeText, edit.SortNameText);
    } catch (const EDbError&) {
        ShowInfo(QStringLiteral("保存失败！"));
        return;
    }
    if (result == TClassTable::TResult::NoRight) {
        refuseChanges();
        return;
    }
    if (result == TClassTable::TResult::Gone) {
        ShowInfo(QStringLiteral("该记录已被其他用户删除！"));
        return;
    }
    // Only the node's text changes; its key and its child nodes stay as they are.
    node->setText(0, edit.SortCodeText + u' ' + edit.SortNameText);
    // Switches the grid to the parent's children, where the renamed class is one of the rows.
    if (node->parent())
        showChildren(NodeKey(node->parent()));
}

void TFrmSortSet::BeforeDeleteClass()
{
}

// Deletes the current class with all its sub-classes once the operator confirms. Only a NoRight
// result stops it; any other result removes the node from the tree.
void TFrmSortSet::TbtDeleteClick()
{
    if (!m_mayChange)
        return;
    QTreeWidgetItem* node = Tvtemp->currentItem();
    if (!node || node == m_root)
        return;
    BeforeDeleteClass();
    if (!QueryOkCancel(QStringLiteral("请不要随意删除,否则会影响正常运行,是否确定删除此类及其所有子类？"),
                       QStringLiteral("提示！"), false))
        return;
    if (TClassTable(Db()).DeleteSubtree(AppSession().operatorCode, NodeKey(node)) == TClassTable::TResult::NoRight) {
        refuseChanges();
        return;
    }
    Tvtemp->setCurrentItem(node->parent());   // shows the parent's children, without the deleted class
    // Deleting the item also removes its child items. The parent was made current first, so
    // neither the current item nor the grid refers to the removed node.
    delete node;
}

void TFrmSortSet::TbtHelpClick()
{
    OpenHelpTopic(HelpTopic);
}

// F1 presses the help button, so it runs the same handler as a click; other keys go to the base
// form.
bool TFrmSortSet::FormKeyDown(QKeyEvent* event)
{
    if (IsPlainKey(event, Qt::Key_F1)) {
        TbtHelp->click();
        return true;
    }
    return TFrmBaseD::FormKeyDown(event);
}

bool TFrmSortSet::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == Tvtemp && event->type() == QEvent::KeyPress && TvtempKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return TFrmBaseD::FormEventFilter(watched, event);
}

// The dialog lives in its own block, so it is destroyed before the focus returns to the box; the
// chosen number is copied out first. Closing without a choice, or choosing the root, leaves the
// box's text untouched.
bool PickClassInto(QLineEdit* box, QWidget* parent)
{
    QString chosen;
    {
        TFrmSortSet tree(parent);
        tree.exec();
        chosen = tree.SelSortCode;
    }
    if (!chosen.isEmpty())
        box->setText(chosen);
    box->setFocus();
    return !chosen.isEmpty();
}
