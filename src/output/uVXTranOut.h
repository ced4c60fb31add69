#pragma once

// The grid's export dialog ("数据导出窗口"): Word, Excel, text, HTML or dBase, into a file the
// operator names: the name typed (or picked with the edit's button) in the dialog, which the
// text, HTML and dBase routes require; the Word and Excel routes ask for their file themselves
// when none is typed. A name typed without an extension gets the one of its kind. The web page
// is titled with the list's caption. Also the grid's columns as the exports see them, and a
// dataset printed as a plain list.

#include "uPrintSeam.h"
#include "uVxdbTrans.h"

#include <QDialog>
#include <QFont>
#include <QPointer>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class TVXCustomDBGrid;
class TVXEdit;

// The grid's dataset and visible columns (field, title caption, width, alignment), left to
// right; no dataset for no grid.
TExcelColumnSource GridColumnSource(TVXCustomDBGrid* grid);
// The caption of the window the grid lists in ("读者管理"): the title of the nearest of its
// holders that has one; empty for none.
QString GridCaption(const TVXCustomDBGrid* grid);

// A dataset printed as a plain list: the header lines centred, the title, the captions in bold
// and one line per record, the footer lines at the foot of each page.
class TVXDatasetToPrinter : public TPrintDocument {
public:
    TVXDatasetToPrinter();

    TDataSet* DataSet = nullptr;
    QString Title;
    QStringList Header;
    QStringList Footer;
    int LeftMargin = 10;   // margin steps (millimetres)
    int TopMargin = 5;

    QString DocumentName() const override { return Title; }
    QMarginsF PageMargins() const override { return {}; }
    int Render(QPaintDevice* device, const std::function<void()>& newPage) const override;
    // Through the print seam; false when cancelled.
    virtual bool Print(QWidget* parent = nullptr) const;

private:
    QFont m_bodyFont;
    QFont m_titleFont;
};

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
