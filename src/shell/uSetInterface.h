#pragma once

// The layout dialog "界面设置": every row of one layout code, with its title, shown flag,
// width and order editable.

#include "uBaseD.h"
#include "uGridLayout.h"

class QTableWidget;
class QPushButton;
class QLabel;

class TFrmSetInterface : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmSetInterface(const QString& tableCode, QWidget* parent = nullptr);

    void InitForm() override;
    // Writes the edited rows back; true when they were saved.
    bool SaveRows();

    QTableWidget* DBGridEh1;
    QLabel* Label1;
    QPushButton* BitBtn1;   // 确定
    QPushButton* BitBtn2;   // 取消

private:
    void BitBtn1Click();
    QString m_tableCode;
    QList<TLayoutRow> m_rows;
};

// Shows the layout dialog for a layout code; true when "确定" saved the rows. Cancel, Esc and
// the close box give false.
bool EditGridLayout(const QString& tableCode);
