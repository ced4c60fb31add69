/*
 * Edits the column rows of one layout code in a modal dialog. InitForm reads the rows into m_rows
 * and mirrors each one into a grid row with its name, shown check box, width and order. SaveRows
 * writes every grid row back to TableStructure by the Id of the matching m_rows entry, inside one
 * transaction. Grid row i and m_rows[i] must stay paired, because the grid holds the edited values
 * while m_rows only supplies the Ids. EditGridLayout runs the dialog and reports whether a save
 * went through.
 */
#include "uSetInterface.h"

#include "uDMData.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Grid column indexes. ColCount is last, so it equals the number of columns given to the table
// widget.
enum Col { ColName, ColVisible, ColLength, ColOrder, ColCount };

// Stores the number under EditRole as an int, so the cell edits as a number and reads back with
// toInt(); a text item would hold a string.
QTableWidgetItem* numberItem(int value)
{
    auto* item = new QTableWidgetItem;
    item->setData(Qt::EditRole, value);
    return item;
}
} // namespace

TFrmSetInterface::TFrmSetInterface(const QString& tableCode, QWidget* parent)
    : TFrmBaseD(parent), m_tableCode(tableCode)
{
    setObjectName(QStringLiteral("FrmSetInterface"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Starts with no rows; InitForm sets the row count once the layout rows are read.
    DBGridEh1 = new QTableWidget(0, ColCount, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("列名"), QStringLiteral("显示否"), QStringLiteral("列宽"), QStringLiteral("列序")});
    DBGridEh1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGridEh1->setColumnWidth(ColName, 92);
    DBGridEh1->setColumnWidth(ColVisible, 66);
    DBGridEh1->setColumnWidth(ColLength, 71);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(20);
    Label1 = new QLabel(QStringLiteral("注意:以上各列允许修改!"), this);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    layout->addLayout(buttons);
    resize(360, 380);

    ConnectGuarded(BitBtn1, &QPushButton::clicked, &TFrmSetInterface::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setCancelButton(BitBtn2);
    AttachKeyHandler(DBGridEh1);
}

void TFrmSetInterface::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("界面设置"));
    setStyleSheet(QStringLiteral("TFrmSetInterface { background: %1; } QHeaderView::section { background: %2; }")
                      .arg(clFormCream.name(), clTitleBlue.name()));
    // m_rows keeps the order it was read in, and the loop builds grid row i from m_rows[i];
    // SaveRows relies on this to find each row's Id.
    m_rows = ReadLayoutRows(Db(), m_tableCode);
    DBGridEh1->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const TLayoutRow& r = m_rows[i];
        DBGridEh1->setItem(i, ColName, new QTableWidgetItem(r.columnsName));
        auto* shown = new QTableWidgetItem;
        // Without ItemIsEditable, the shown column changes only through its check box. The other
        // three items keep the default flags and stay editable.
        shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        shown->setCheckState(r.isVisible ? Qt::Checked : Qt::Unchecked);
        DBGridEh1->setItem(i, ColVisible, shown);
        DBGridEh1->setItem(i, ColLength, numberItem(r.columnsLength));
        DBGridEh1->setItem(i, ColOrder, numberItem(r.tableOrder));
    }
    // Puts the cursor on the first name so that editing starts there; an empty layout is left with
    // no current cell.
    if (!m_rows.isEmpty())
        DBGridEh1->setCurrentCell(0, ColName);
}

bool TFrmSetInterface::SaveRows()
{
    try {
        // All rows go in one transaction. If any UPDATE throws, the commit below is skipped.
        TTransaction tx(Db());
        for (int i = 0; i < m_rows.size(); ++i) {
            // Loops over m_rows rather than the grid's row count; InitForm made the two equal. The
            // check state is stored as a bool.
            const QString name = DBGridEh1->item(i, ColName)->text();
            const bool visible = DBGridEh1->item(i, ColVisible)->checkState() == Qt::Checked;
            const int length = DBGridEh1->item(i, ColLength)->data(Qt::EditRole).toInt();
            const int order = DBGridEh1->item(i, ColOrder)->data(Qt::EditRole).toInt();
            // Rows are matched by Id, not by field name, so a title edited in the name column is
            // saved as the new ColumnsName of the same row.
            Db().exec(QStringLiteral("UPDATE TableStructure SET ColumnsName = ?, IsVisible = ?, ColumnsLength = ?, TableOrder = ? "
                                     "WHERE Id = ?"),
                      {name, visible, length, order, m_rows[i].id});
        }
        tx.commit();
    } catch (const EDbError& e) {
        // Returning false keeps the dialog open, because BitBtn1Click accepts only after a
        // successful save.
        ShowError(e.message());
        return false;
    }
    return true;
}

void TFrmSetInterface::BitBtn1Click()
{
    if (SaveRows())
        accept();
}

bool EditGridLayout(const QString& tableCode)
{
    // Parented to the active window. The result is true only when exec returns Accepted, which
    // BitBtn1Click sets after SaveRows succeeded.
    TFrmSetInterface dlg(tableCode, QApplication::activeWindow());
    return dlg.exec() == QDialog::Accepted;
}
