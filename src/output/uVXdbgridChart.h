#pragma once

// The chart of a DB grid's numeric columns ("图形分析表"), opened from the grid's title menu.
// Two ways: one series per chosen Y column over the rows, labelled by an X column; or one
// series comparing the chosen columns at the last row, the current row or summed over every
// row. The grid stays on its record either way.

#include <QDialog>

class QChart;
class QChartView;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TVXCustomDBGrid;

class TFrmdbGridChart : public QDialog {
    Q_OBJECT
public:
    TFrmdbGridChart(TVXCustomDBGrid* grid, QWidget* parent = nullptr);

    // Fills the lists from the grid's shown columns and shows the setting page.
    void FormShow();
    // Way one: a series per checked Y column.
    void BtnOK1Click();
    // Way two: the checked columns compared.
    void BtnOK2Click();
    // The chart on a printer.
    void BtnPrintClick();

    QStackedWidget* Notebook;   // pages "Setting" and "Result"
    QGroupBox* GroupBox1;       // 方式一
    QListWidget* lbx1X;
    QListWidget* lbx1Y;
    QComboBox* cbxGType1;
    QPushButton* BtnOK1;
    QGroupBox* GroupBox2;       // 方式二
    QListWidget* lbxCurr;
    QComboBox* cbxGType;
    QComboBox* cbxData;
    QPushButton* BtnOK2;
    QPushButton* BtnClose;
    QPushButton* BtnPrint;
    QToolButton* SpeedButton1;  // 上一页
    QChartView* dbchart;
    QChart* Chart;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The value of the column's field that cbxData asks for, to four decimals.
    double compareValue(const QString& fieldName) const;

    TVXCustomDBGrid* m_grid;
};

// Opens the chart window of a DB grid modally; anything else than a DB grid is ignored.
void ShowGridChart(QWidget* grid);
