/*
 * Shows the operators in a table beside tabbed pages of check boxes, one box for each right listed
 * in kRightBoxes, and carries out the toolbar's add, edit, delete and grant actions through
 * TOperators. Moving the table's current row loads that operator's stored rights into RightFlags
 * and the boxes; box changes are written back only when Grant is pressed. After add, edit and
 * delete the operator list is read again, and the cursor returns to the affected operator where
 * one is known.
 */
#include "uRightSet.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uMessages.h"
#include "uPublic.h"
#include "useradd.h"
#include "uVXColors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Describes one check box: the right id it stands for, its object name, its caption and the index
// in kPages of the page it sits on.
struct TRightBoxDef {
    int id;
    const char* name;
    const char16_t* caption;
    int page;
};
// The pages in their order and the box of each right on them.
const char16_t* const kPages[] = {u"基础资料", u"借还管理", u"图书报表", u"期刊报表", u"系统管理"};
constexpr int kSystemPage = 4;
// Ids are not in caption order, and ids 8 and 11 have no entry. Those rights get no box, and the
// null checks in loadRights, setAll and BtGrantClick skip them.
const TRightBoxDef kRightBoxes[] = {
    {0, "ChkBook", u"图书编目", 0},          {1, "ChkBookSort", u"图书类别", 0},
    {2, "ChkBookword", u"图书词库", 0},      {3, "ChkReader", u"读者管理", 0},
    {4, "ChkReaderSort", u"读者类别", 0},    {5, "ChkReaderword", u"读者词库", 0},
    {6, "ChkBookReject", u"图书报废", 0},    {7, "ChkBookShort", u"图书征订", 0},
    {34, "ChkBookPre", u"图书预编", 0},      {23, "ChkMagz", u"期刊编目", 0},
    {24, "ChkMagzOrder", u"期刊征订", 0},    {25, "ChkMagzReject", u"期刊报废", 0},
    {9, "ChkBorrow", u"借还图书", 1},        {10, "ChkFine", u"图书罚款", 1},
    {26, "ChkBorrowM", u"借还期刊", 1},      {27, "ChkFineM", u"期刊罚款", 1},
    {12, "ChkQryBorrow", u"借书查询", 2},    {13, "ChkQryLent", u"还书查询", 2},
    {14, "ChkQryBorrowlist", u"逾期列表", 2}, {15, "ChkQryBorrowOrder", u"借阅排名", 2},
    {16, "ChkQryDay", u"每日盘点", 2},       {22, "ChkQryOper", u"操作员查询", 2},
    {28, "ChkQryBorrowq", u"借书查询", 3},   {29, "ChkQryLentq", u"还书查询", 3},
    {30, "ChkQryBorrowListq", u"逾期列表", 3}, {31, "ChkQryBorrowOrderq", u"借阅排名", 3},
    {32, "ChkQryDayq", u"每日盘点", 3},      {33, "ChkQryOperq", u"操作员查询", 3},
    {17, "ChkOperator", u"操作员权限", 4},   {18, "ChkParameter", u"系统设置", 4},
    {19, "ChkBackup", u"数据备份", 4},       {20, "ChkRestore", u"数据恢复", 4},
    {21, "ChkClear", u"数据清理", 4},
};
} // namespace

TFrmRightSet::TFrmRightSet(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmRightSet"));
    HelpTopic = THelpTopic::Rights;
    auto* tools = new QToolBar(this);
    BtAdd = NewToolButton(this, "BtAdd", QStringLiteral("新增(&A)"));
    BtEdit = NewToolButton(this, "BtEdit", QStringLiteral(" 修改(&M)"));
    BtDelete = NewToolButton(this, "BtDelete", QStringLiteral("删除(&D)"));
    BtGrant = NewToolButton(this, "BtGrant", QStringLiteral("授权(&R)"));
    BtExit = NewToolButton(this, "BtExit", QStringLiteral("退出(&E)"));
    for (QToolButton* b : {BtAdd, BtEdit, BtDelete, BtGrant, BtExit})
        tools->addWidget(b);

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("用户编码"), QStringLiteral("用户名称"), QStringLiteral("职务")});
    DBGrid1 = NewReadOnlyTable(this, "DBGrid1");
    DBGrid1->setModel(m_model);
    DBGrid1->setMinimumWidth(300);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    BtAll = new QPushButton(QStringLiteral("全选"), this);
    BtAll->setObjectName(QStringLiteral("BtAll"));
    BtClear = new QPushButton(QStringLiteral("全清"), this);
    BtClear->setObjectName(QStringLiteral("BtClear"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Pages are created in kPages order, so a page index in kRightBoxes is also its tab index.
    QGridLayout* pageGrids[std::size(kPages)];
    for (size_t p = 0; p < std::size(kPages); ++p) {
        auto* page = new QWidget(PageControl1);
        pageGrids[p] = new QGridLayout(page);
        PageControl1->addTab(page, QString::fromUtf16(kPages[p]));
    }
    int placed[std::size(kPages)] = {};
    for (const TRightBoxDef& d : kRightBoxes) {
        auto* box = new QCheckBox(QString::fromUtf16(d.caption), PageControl1->widget(d.page));
        box->setObjectName(QString::fromLatin1(d.name));
        // Boxes fill each page three to a row in table order. On the first page, which has twelve,
        // the fifth box (n = 4) lands in row 1, column 1, and the last one in row 3, column 2.
        const int n = placed[d.page]++;
        pageGrids[d.page]->addWidget(box, n / 3, n % 3);
        // m_boxes is indexed by right id, not by position in the table.
        m_boxes[static_cast<size_t>(d.id)] = box;
    }
    // Every page's tab stays in sight.
    PageControl1->setUsesScrollButtons(false);
    // With scroll buttons off, the tab bar's preferred width covers all five tabs, and the widget
    // is kept at least that wide.
    PageControl1->setMinimumWidth(PageControl1->tabBar()->sizeHint().width() + 8);
    // An extra stretching row under the last row of boxes keeps the boxes at the top of each page.
    for (QGridLayout* g : pageGrids)
        g->setRowStretch(g->rowCount(), 1);

    auto* allNone = new QHBoxLayout;
    allNone->addWidget(BtAll);
    allNone->addWidget(BtClear);
    allNone->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(allNone);
    right->addWidget(PageControl1);
    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1, 1);
    body->addLayout(right, 0);
    auto* main = new QVBoxLayout(this);
    main->addWidget(tools);
    main->addLayout(body);
    resize(720, 380);

    ConnectGuarded(BtAdd, &QToolButton::clicked, &TFrmRightSet::BtAddClick);
    ConnectGuarded(BtEdit, &QToolButton::clicked, &TFrmRightSet::BtEditClick);
    ConnectGuarded(BtDelete, &QToolButton::clicked, &TFrmRightSet::BtDeleteClick);
    ConnectGuarded(BtGrant, &QToolButton::clicked, &TFrmRightSet::BtGrantClick);
    ConnectGuarded(BtExit, &QToolButton::clicked, [this] { close(); });
    ConnectGuarded(BtAll, &QPushButton::clicked, [this] { setAll(true); });
    ConnectGuarded(BtClear, &QPushButton::clicked, [this] { setAll(false); });
    // Every change of the current row reloads the rights shown, discarding box changes that were
    // not granted.
    ConnectGuarded(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, [this] { loadRights(); });
}

void TFrmRightSet::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("权限设置"));
    reloadOperators();
}

QString TFrmRightSet::CurrentCode() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    // Column 0 holds the code. With no current row the code is empty, which every action below
    // treats as nothing to do.
    return i.isValid() ? m_model->item(i.row(), 0)->text() : QString();
}

bool TFrmRightSet::LocateOperator(const QString& code)
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // Compared case-insensitively, the same way operator codes are compared when they are
        // stored.
        if (m_model->item(r, 0)->text().compare(code, Qt::CaseInsensitive) == 0) {
            DBGrid1->setCurrentIndex(m_model->index(r, 0));
            loadRights();
            return true;
        }
    }
    return false;
}

void TFrmRightSet::reloadOperators(const QString& locate)
{
    const QList<TOperatorRow> rows = TOperators(Db()).List();
    {
        // Blocking the selection signals keeps loadRights from running for every row removed and
        // added, and lets the first row become current without triggering it.
        const QSignalBlocker block(DBGrid1->selectionModel());
        m_model->removeRows(0, m_model->rowCount());
        for (const TOperatorRow& r : rows)
            m_model->appendRow({new QStandardItem(r.code), new QStandardItem(r.name), new QStandardItem(r.duty)});
        if (m_model->rowCount() > 0)
            DBGrid1->setCurrentIndex(m_model->index(0, 0));
    }
    // The system page is brought to the front on every reload.
    showSystemPage();
    // LocateOperator loads the rights itself when it finds the code; otherwise the rights of the
    // first row, or none for an empty list, are loaded here.
    if (locate.isEmpty() || !LocateOperator(locate))
        loadRights();
}

void TFrmRightSet::showSystemPage()
{
    PageControl1->setCurrentIndex(kSystemPage);
}

void TFrmRightSet::loadRights()
{
    const QString code = CurrentCode();
    // With no operator selected, every box is cleared.
    RightFlags = code.isEmpty() ? TRightFlags{} : TOperators(Db()).LoadRights(code);
    for (int id = 0; id < TSeedData::RightCount; ++id)
        if (QCheckBox* box = RightBox(id))
            box->setChecked(RightFlags[static_cast<size_t>(id)]);
}

void TFrmRightSet::setAll(bool checked)
{
    for (QCheckBox* box : m_boxes)
        if (box)
            box->setChecked(checked);
}

void TFrmRightSet::BtAddClick()
{
    TFrmUseradd dlg(this);
    dlg.UserEditMode = 0;
    dlg.exec();
    // An empty UserCode after the dialog closes leaves the list untouched; otherwise the list is
    // reread and that operator selected.
    if (dlg.UserCode.isEmpty())
        return;
    reloadOperators(dlg.UserCode);
}

void TFrmRightSet::BtEditClick()
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    TFrmUseradd dlg(this);
    dlg.UserEditMode = 1;
    dlg.EditedCode = code;
    dlg.exec();
    // The list is reread whatever the dialog did, returning to the code it reports or, when that
    // is empty, to the code that was edited.
    reloadOperators(dlg.UserCode.isEmpty() ? code : dlg.UserCode);
}

void TFrmRightSet::BtDeleteClick()
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    if (!QueryYesNo(QStringLiteral("是否确定删除!"), QStringLiteral("提示！"), false))
        return;
    // The logged-in operator's code is passed so that Delete can refuse to delete that operator.
    if (const TOperatorRefusal r = TOperators(Db()).Delete(code, AppSession().operatorCode); r.refused()) {
        ShowInfo(r.message);
        return;
    }
    reloadOperators();
}

void TFrmRightSet::BtGrantClick()
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    // The rights without a box keep what was loaded.
    TRightFlags flags = RightFlags;
    for (int id = 0; id < TSeedData::RightCount; ++id)
        if (QCheckBox* box = RightBox(id))
            flags[static_cast<size_t>(id)] = box->isChecked();
    // A refusal reloads the boxes from the database so they show the rights that are still stored.
    if (const TOperatorRefusal r = TOperators(Db()).Grant(code, flags); r.refused()) {
        ShowInfo(r.message);
        loadRights();
        return;
    }
    // On success RightFlags becomes what was stored, which is the base for the rights without a
    // box in the next grant.
    RightFlags = flags;
}
