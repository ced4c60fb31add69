#pragma once

// The print dialog "打印...": the printer, its properties, the page range, copies and
// collation. What it chooses becomes one sequence of page numbers, so ranges and copies need
// no intermediate files.

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The resolution the program's pages are recorded at: the screen's.
constexpr int kPreviewDpi = 96;

// "没有安装打印机" through the message seam.
void ShowNoPrinter();

class TRptPrintForm : public QDialog {
    Q_OBJECT
public:
    // pageCount: pages of the report; currentPage: the page the preview shows.
    TRptPrintForm(int pageCount, int currentPage, QWidget* parent = nullptr);
    ~TRptPrintForm() override;

    QGroupBox* GroupBox1;   // 打印机
    QComboBox* CB1;
    QPushButton* PropButton;
    QLabel* lblStatus;
    QLabel* lblType;
    QLabel* lblPosition;
    QLabel* lblCommon;
    QGroupBox* GroupBox2;   // 打印范围
    QRadioButton* RB1;
    QRadioButton* RB2;
    QRadioButton* RB3;
    QLineEdit* FromEdt;
    QLineEdit* ToEdt;
    QGroupBox* GroupBox3;   // 副本
    QSpinBox* E1;
    QCheckBox* chkCollate;
    QLabel* CollatePicture;
    QPushButton* Button1;
    QPushButton* Button2;

    // After OK: copies; the range 0/0 for all pages, -1/-1 for the current page, else the typed
    // numbers.
    int Copies() const { return m_copies; }
    int RangeFrom() const { return m_from; }
    int RangeTo() const { return m_to; }
    bool Collate() const;
    // The printer chosen, set up by "属性(&P)".
    QPrinter* Printer() const { return m_printer.get(); }
    // The pages to print, in order.
    QList<int> Sequence(int pageCount, int currentPage) const;

protected:
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choosePrinter(int index);
    void showPrinterInfo();
    void showCollatePicture();
    void rangeEdited(QLineEdit* edit);

    std::unique_ptr<QPrinter> m_printer;
    int m_pageCount = 0;
    int m_copies = 1;
    int m_from = 0;
    int m_to = 0;
};
