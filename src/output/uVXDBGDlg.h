#pragma once

// The grid's column settings ("数据编辑框参数设定"): which columns show, and on which the cursor
// stops while typing. Item i of both lists is column i of the grid, visible or not.

#include <QDialog>
#include <QPointer>

class QListWidget;
class QMenu;
class QPushButton;
class TVXCustomDBGrid;

class TFrmDBGridDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDBGridDlg(TVXCustomDBGrid* grid, QWidget* parent = nullptr);

    QListWidget* LbxColumns;
    QListWidget* LbxTabStop;
    QMenu* PMColumn;
    QAction* N1;   // 全部选定
    QAction* N3;   // 设为默认值
    QAction* N2;   // 清除所选列表
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    bool Accepted() const { return m_ok; }
    // Column i shows exactly when item i of LbxColumns is checked; with any LbxTabStop item
    // checked, the checked ones are the columns the cursor stops on, else every column is.
    void Apply();

private:
    void fill();
    void checkAll(bool on);

    QPointer<TVXCustomDBGrid> m_grid;
    bool m_ok = false;
};

// Opens the dialog for the grid and applies it when closed with 确定. `page` is kept for the
// callers that name the part of the settings they want; both parts are on one page.
void ShowGridColumnsDialog(TVXCustomDBGrid* grid, int page);
