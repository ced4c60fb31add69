/*
 * Runs the grid's column-settings dialog. It has two check lists built from the grid's columns, a
 * context menu on the first list that checks or unchecks every item, and OK and Cancel buttons.
 * The constructor builds the widgets and ends by calling fill, which clears m_ok and adds one item
 * per column to each list. Only the OK button sets m_ok. ShowGridColumnsDialog calls Apply after
 * exec only when m_ok is set, and Apply writes each item's check state back to the matching
 * column.
 */
#include "uVXDBGDlg.h"

#include "uVXDBGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Returns an empty list; fill adds the checkable items later. The object name lets code find the
// list by name.
QListWidget* checkList(QWidget* parent, const QString& name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

// The label's buddy is the list, so the label's shortcut moves focus to it. The stretch factor
// gives the list all the extra height.
QVBoxLayout* titled(QWidget* parent, const QString& title, QListWidget* list)
{
    auto* box = new QVBoxLayout;
    auto* label = new QLabel(title, parent);
    label->setBuddy(list);
    box->addWidget(label);
    box->addWidget(list, 1);
    return box;
}
} // namespace

TFrmDBGridDlg::TFrmDBGridDlg(TVXCustomDBGrid* grid, QWidget* parent)
    : QDialog(parent)
    , m_grid(grid)
{
    setObjectName(u"FrmDBGridDlg"_s);
    setWindowTitle(u"数据编辑框参数设定"_s);
    LbxColumns = checkList(this, u"LbxColumns"_s);
    LbxTabStop = checkList(this, u"LbxTabStop"_s);

    // The menu belongs to LbxColumns alone. N3 checks every item, just as N1 does.
    PMColumn = new QMenu(this);
    N1 = PMColumn->addAction(u"全部选定"_s);
    N3 = PMColumn->addAction(u"设为默认值"_s);
    N2 = PMColumn->addAction(u"清除所选列表"_s);
    connect(N1, &QAction::triggered, this, [this] { checkAll(true); });
    connect(N3, &QAction::triggered, this, [this] { checkAll(true); });
    connect(N2, &QAction::triggered, this, [this] { checkAll(false); });
    // CustomContextMenu makes the list emit customContextMenuRequested. Its position is in
    // viewport coordinates, so it is mapped from the viewport to the screen.
    LbxColumns->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LbxColumns, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PMColumn->popup(LbxColumns->viewport()->mapToGlobal(pos)); });

    BtnOk = new QPushButton(u"确定"_s, this);
    BtnOk->setObjectName(u"BtnOk"_s);
    BtnCancel = new QPushButton(u"取消"_s, this);
    BtnCancel->setObjectName(u"BtnCancel"_s);
    // m_ok is set before accept(), so Accepted() is true after exec returns only when OK closed
    // the dialog.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        m_ok = true;
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* lists = new QHBoxLayout;
    lists->addLayout(titled(this, u"显示字段设定："_s, LbxColumns));
    lists->addLayout(titled(this, u"列跳转设定："_s, LbxTabStop));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(420, 360);
    fill();
}

void TFrmDBGridDlg::fill()
{
    // Refilling counts as not yet confirmed.
    m_ok = false;
    LbxColumns->clear();
    LbxTabStop->clear();
    // m_grid is a QPointer, so a grid destroyed before this point leaves both lists empty.
    if (!m_grid)
        return;
    TVXDBGridColumns& columns = m_grid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const TVXColumn* c = columns[i];
        auto* shown = new QListWidgetItem(c->Title()->Caption(), LbxColumns);
        shown->setFlags(shown->flags() | Qt::ItemIsUserCheckable);
        shown->setCheckState(c->Visible() ? Qt::Checked : Qt::Unchecked);
        auto* stop = new QListWidgetItem(c->Title()->Caption(), LbxTabStop);
        stop->setFlags(stop->flags() | Qt::ItemIsUserCheckable);
        // The tab-stop items always start unchecked, whatever the column has. If they stay
        // unchecked, Apply makes every column a stop.
        stop->setCheckState(Qt::Unchecked);
    }
}

void TFrmDBGridDlg::checkAll(bool on)
{
    // Only the visibility list is touched; the tab-stop list keeps its checks.
    for (int i = 0; i < LbxColumns->count(); ++i)
        LbxColumns->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TFrmDBGridDlg::Apply()
{
    if (!m_grid)
        return;
    TVXDBGridColumns& columns = m_grid->Columns();
    // Caps the loop at the shorter of the two counts, in case the grid's column count changed
    // after fill.
    const int n = std::min(columns.Count(), LbxColumns->count());
    bool anyStop = false;
    // Whether any tab stop is checked decides how every column's stop is set, so it is found
    // before the loop.
    for (int i = 0; i < LbxTabStop->count(); ++i)
        anyStop = anyStop || LbxTabStop->item(i)->checkState() == Qt::Checked;
    QWidget* owner = m_grid->window();
    // The window's earlier updatesEnabled state is restored afterwards, so a window that was
    // already frozen stays frozen.
    const bool updates = owner->updatesEnabled();
    owner->setUpdatesEnabled(false);
    columns.BeginUpdate();
    for (int i = 0; i < n; ++i) {
        columns[i]->SetVisible(LbxColumns->item(i)->checkState() == Qt::Checked);
        const QListWidgetItem* stop = LbxTabStop->item(i);
        // A null item, when LbxTabStop has fewer items than the loop covers, counts as unchecked.
        columns[i]->SetTabStop(!anyStop || (stop && stop->checkState() == Qt::Checked));
    }
    columns.EndUpdate();
    // Runs after EndUpdate, so the grid takes in every column change at once.
    m_grid->SetColumnAttributes();
    owner->setUpdatesEnabled(updates);
}

void ShowGridColumnsDialog(TVXCustomDBGrid* grid, int /*page*/)
{
    // With a null grid the dialog opens with empty lists, and Apply returns at once.
    TFrmDBGridDlg dialog(grid, grid ? grid->window() : nullptr);
    dialog.exec();
    if (dialog.Accepted())
        dialog.Apply();
}
