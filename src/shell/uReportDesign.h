#pragma once

// The template dialog of "报表设计": the bar code's type and size, the label's size, the
// labels per row and the rows per page with their gaps, a table of the template's items and a
// preview of one label (of the first page for a report of bands). Saving replaces the template
// file whole or not at all.

#include "uBaseD.h"
#include "uReport.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TFrmReportDesign : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmReportDesign(QString templatePath, QWidget* parent = nullptr);

    // Reads the template; false (after the error box naming it) when it cannot be read.
    bool LoadTemplate();
    bool CloseQuery() override;

    const TReportDef& Def() const { return m_def; }
    // The preview of one label (or of the first page) as the dialog shows it.
    QImage PreviewImage() const;

    QComboBox* CbxSymbology;
    QDoubleSpinBox* EditBarWidth;
    QDoubleSpinBox* EditBarHeight;
    QDoubleSpinBox* EditLabelWidth;
    QDoubleSpinBox* EditLabelHeight;
    QSpinBox* EditColumns;
    QSpinBox* EditRows;
    QDoubleSpinBox* EditColumnGap;
    QDoubleSpinBox* EditRowGap;
    QTableWidget* GridItems;
    QLabel* LabelPreview;
    QPushButton* BtSave;
    QPushButton* BtExit;

    void BtSaveClick();

private:
    void showTemplate();
    void readSheet();
    void readItem(int row);
    void refreshPreview();
    TRptPrintable* barcodeItem();
    TRptPrintable* itemOfRow(int row);

    QString m_path;
    TReportDef m_def;
    QList<QPair<int, int>> m_rows;   // band and item of each table row
    bool m_loading = false;
    bool m_modified = false;
};
