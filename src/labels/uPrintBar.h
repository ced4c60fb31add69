#pragma once

// The label window "打印条码书标": runs of bar codes and spine labels on the tab "打印", labels
// reprinted by item code on the tab "补打", printed or previewed through "PrintBar.rmf" (bar
// codes) and "PrintLab.rmf" (spine labels).

#include "uBaseD.h"
#include "uVxMemTable.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class TDataSetModel;
class TDataSource;

class TFrmPrintBar : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmPrintBar(QWidget* parent = nullptr);
    ~TFrmPrintBar() override;

    void InitForm() override;
    bool FormKeyDown(QKeyEvent* event) override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;        // 打印
    QWidget* TabSheet2;        // 补打
    QRadioButton* Rb1;         // 条形码
    QRadioButton* Rb2;         // 书标
    QLineEdit* EditFront;
    QLineEdit* EditFrom;
    QLineEdit* EditTo;
    QSpinBox* EditQty;
    QComboBox* Cbxtype;        // 图书 / 期刊
    QRadioButton* Rbb1;
    QRadioButton* Rbb2;
    QLineEdit* EditFrontb;
    QLineEdit* EditCode;
    QComboBox* Cbxtypeb;
    QTableView* DBGrid1;
    QPushButton* Btmake;
    QPushButton* Btprint;
    QPushButton* Btpreview;
    QPushButton* Btdesign;
    QPushButton* BtExit;
    QToolButton* SbtHelp;

    TVxMemTable TblBarcode;
    TVxMemTable TblBookmark;
    // The template of the labels in hand and their table.
    QString CurrentTemplate;
    TDataSet* CurrentTable = nullptr;

    void BtmakeClick();
    void BtprintClick();
    void BtpreviewClick();
    void BtdesignClick();
    void SbtHelpClick();
    // Appends the label of the code typed in EditCode (Enter on the tab "补打").
    void ReprintCode();

private:
    void selectLabels(bool spine, bool showInGrid);
    void tabChanged(int index);
    void deleteGridRow();
    void runTemplate(int action);

    std::unique_ptr<TDataSource> m_source;
    TDataSetModel* m_model = nullptr;
};
