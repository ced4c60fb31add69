#pragma once

// The operators-and-rights window TFrmRightSet: the operator list, one check box per right on
// five pages, and the tool bar that adds, changes, deletes and grants. The rules are TOperators.

#include "uBaseD.h"
#include "uOperators.h"

#include <QList>

class QCheckBox;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;

class TFrmRightSet : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmRightSet(QWidget* parent = nullptr);

    void InitForm() override;

    // The operator shown (empty when there is none).
    QString CurrentCode() const;
    // Selects the operator `code` in the grid and loads its rights; false when it is not listed.
    bool LocateOperator(const QString& code);
    // The check box of a right; null for 8 and 11, which have none.
    QCheckBox* RightBox(int moduleId) const { return m_boxes[static_cast<size_t>(moduleId)]; }

    QTableView* DBGrid1;
    QTabWidget* PageControl1;
    QPushButton* BtAll;     // 全选
    QPushButton* BtClear;   // 全清
    QToolButton* BtAdd;
    QToolButton* BtEdit;
    QToolButton* BtDelete;
    QToolButton* BtGrant;
    QToolButton* BtExit;
    TRightFlags RightFlags{};

    // The buttons' handlers.
    void BtAddClick();
    void BtEditClick();
    void BtDeleteClick();
    void BtGrantClick();

private:
    void reloadOperators(const QString& locate = {});
    void loadRights();
    void showSystemPage();
    void setAll(bool checked);

    QStandardItemModel* m_model;
    std::array<QCheckBox*, TSeedData::RightCount> m_boxes{};
};
