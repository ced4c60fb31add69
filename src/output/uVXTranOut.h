#pragma once

// The grid's export dialog ("数据导出窗口"): Word, Excel, text, HTML or dBase, into a file the
// operator names. The Word and Excel routes ask for their file themselves; the other three take
// the name typed (or picked with the edit's button) in the dialog.

#include "uVxdbTrans.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class TVXCustomDBGrid;
class TVXEdit;

class TFrmTranOut : public QDialog {
    Q_OBJECT
public:
    // The radio items, in their order.
    enum TItem { itWord = 0, itExcel, itTxt, itHtml, itDbf };

    explicit TFrmTranOut(QWidget* parent = nullptr);

    QGroupBox* RGPSelect;
    QButtonGroup* RGPSelectGroup;
    TVXEdit* EdtFileName;
    QLabel* LblFileName;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

    TVXDatasetToText Text;
    TVXDataSetToHTML Html;
    TVXDataSetToDBF dbf;
    TVXDatasetToPrinter Printer;

    QPointer<TVXCustomDBGrid> Grid;

    // The selected item; -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);

    void RGPSelectClick();
    void EdtFileNameButtonClick();
    void BtnOKClick();

protected:
    // F1 shows the help page of the exports.
    void keyPressEvent(QKeyEvent* event) override;
};

// Opens the dialog for the grid, modal; the dialog is gone when it returns.
void ShowExportDialog(TVXCustomDBGrid* grid);

// Prints the grid's visible columns and records through the grid printer: title1 and title2
// centred over each page, footLines in the row after the last record; the preview window when
// `preview`, else the print dialog. False when the print dialog was cancelled.
bool PrintDBGrid(TVXCustomDBGrid* grid, const QString& title1, const QString& title2, const QString& footLines,
                 bool preview);

// The grid's visible columns and records into a workbook (title and footer rows, framed).
bool ExportGridToExcel(const QString& title, const QString& footer, TVXCustomDBGrid* grid);
