/*
 * Runs the print dialog: it lists the installed printers with their state and details, and takes a
 * page range, a copy count and collation. accept checks the range and stores it as from/to codes,
 * 0 to 0 for all pages, -1 for the current page, or the typed numbers. Sequence then turns them
 * into a page list through PageSequence. The dialog owns a high-resolution QPrinter that follows
 * the chosen printer and the page-setup changes, and callers reach it through Printer() while the
 * dialog exists.
 */
#include "uVXRrtPrDlg.h"

#include "uMsgSeam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "uPrintSeam.h"

// Shared by the preview and the dialog's callers when no printer is installed.
void ShowNoPrinter()
{
    MsgBox(QStringLiteral("没有安装打印机，不能打印！"), QStringLiteral("提示"), TMsgIcon::Warning, mbOk, mbOk);
}

TRptPrintForm::TRptPrintForm(int pageCount, int currentPage, QWidget* parent)
    : QDialog(parent)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    (void)currentPage;
    // The page count is kept for accept's range check. ToEdt starts at the last page, so switching
    // to a range alone covers the whole report.
    m_pageCount = pageCount;
    setObjectName(QStringLiteral("RptPrintForm"));
    setWindowTitle(QStringLiteral("打印..."));

    GroupBox1 = new QGroupBox(QStringLiteral("打印机"), this);
    CB1 = new QComboBox(GroupBox1);
    CB1->setObjectName(QStringLiteral("CB1"));
    CB1->setMinimumWidth(240);
    PropButton = new QPushButton(QStringLiteral("属性(&P)"), GroupBox1);
    PropButton->setObjectName(QStringLiteral("PropButton"));
    lblStatus = new QLabel(GroupBox1);
    lblType = new QLabel(GroupBox1);
    lblPosition = new QLabel(GroupBox1);
    lblCommon = new QLabel(GroupBox1);
    auto* g1 = new QGridLayout(GroupBox1);
    g1->addWidget(new QLabel(QStringLiteral("名称:"), GroupBox1), 0, 0);
    g1->addWidget(CB1, 0, 1);
    g1->addWidget(PropButton, 0, 2);
    const QString captions[] = {QStringLiteral("状态:"), QStringLiteral("型号:"), QStringLiteral("位置:"), QStringLiteral("备注:")};
    QLabel* values[] = {lblStatus, lblType, lblPosition, lblCommon};
    for (int i = 0; i < 4; ++i) {
        g1->addWidget(new QLabel(captions[i], GroupBox1), i + 1, 0);
        g1->addWidget(values[i], i + 1, 1, 1, 2);
    }

    GroupBox2 = new QGroupBox(QStringLiteral("打印范围"), this);
    RB1 = new QRadioButton(QStringLiteral("所有页"), GroupBox2);
    RB2 = new QRadioButton(QStringLiteral("当前页"), GroupBox2);
    RB3 = new QRadioButton(QStringLiteral("指定范围:"), GroupBox2);
    RB1->setObjectName(QStringLiteral("RB1"));
    RB2->setObjectName(QStringLiteral("RB2"));
    RB3->setObjectName(QStringLiteral("RB3"));
    FromEdt = new QLineEdit(QStringLiteral("1"), GroupBox2);
    ToEdt = new QLineEdit(QString::number(pageCount), GroupBox2);
    FromEdt->setObjectName(QStringLiteral("FromEdt"));
    ToEdt->setObjectName(QStringLiteral("ToEdt"));
    FromEdt->setFixedWidth(50);
    ToEdt->setFixedWidth(50);
    RB1->setChecked(true);
    auto* g2 = new QGridLayout(GroupBox2);
    g2->addWidget(RB1, 0, 0, 1, 4);
    g2->addWidget(RB2, 1, 0, 1, 4);
    g2->addWidget(RB3, 2, 0);
    g2->addWidget(FromEdt, 2, 1);
    g2->addWidget(new QLabel(QStringLiteral("->"), GroupBox2), 2, 2);
    g2->addWidget(ToEdt, 2, 3);

    GroupBox3 = new QGroupBox(QStringLiteral("副本"), this);
    E1 = new QSpinBox(GroupBox3);
    E1->setObjectName(QStringLiteral("E1"));
    E1->setRange(1, 50);
    E1->setValue(1);
    chkCollate = new QCheckBox(QStringLiteral("逐份打印(&T)"), GroupBox3);
    chkCollate->setObjectName(QStringLiteral("chkCollate"));
    CollatePicture = new QLabel(GroupBox3);
    auto* copiesLabel = new QLabel(QStringLiteral("份数(&C):"), GroupBox3);
    copiesLabel->setBuddy(E1);
    auto* g3 = new QGridLayout(GroupBox3);
    g3->addWidget(copiesLabel, 0, 0);
    g3->addWidget(E1, 0, 1);
    g3->addWidget(CollatePicture, 1, 0);
    g3->addWidget(chkCollate, 1, 1);

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* lower = new QHBoxLayout;
    lower->addWidget(GroupBox2);
    lower->addWidget(GroupBox3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(lower);
    layout->addLayout(buttons);

    // The installed printers, the default one chosen.
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : printers)
        CB1->addItem(style()->standardIcon(QStyle::SP_ComputerIcon), info.printerName());
    // findText returns -1 when the default printer is not listed, so the first printer is chosen
    // instead. With no printers the combo stays at -1 and the details are cleared.
    CB1->setCurrentIndex(std::max(0, int(CB1->findText(defaultName))));
    // Called by hand because the index signal is connected only afterwards, so the first selection
    // would not reach the printer otherwise.
    choosePrinter(CB1->currentIndex());
    showCollatePicture();

    connect(CB1, &QComboBox::currentIndexChanged, this, &TRptPrintForm::choosePrinter);
    connect(PropButton, &QPushButton::clicked, this, [this] {
        // The setup dialog edits m_printer in place, so the page settings chosen there go into the
        // print job.
        QPageSetupDialog setup(m_printer.get(), this);
        setup.exec();
        showPrinterInfo();
    });
    connect(chkCollate, &QCheckBox::toggled, this, &TRptPrintForm::showCollatePicture);
    connect(E1, &QSpinBox::valueChanged, this, &TRptPrintForm::showCollatePicture);
    connect(FromEdt, &QLineEdit::textEdited, this, [this] { rangeEdited(FromEdt); });
    connect(ToEdt, &QLineEdit::textEdited, this, [this] { rangeEdited(ToEdt); });
    connect(RB3, &QRadioButton::clicked, this, [this] { FromEdt->setFocus(); });
    connect(Button1, &QPushButton::clicked, this, &TRptPrintForm::accept);
    connect(Button2, &QPushButton::clicked, this, &TRptPrintForm::reject);
    FromEdt->installEventFilter(this);
    ToEdt->installEventFilter(this);
}

// Clicking into either range box selects 指定范围. The event is still passed on, so the box also gets
// the click.
bool TRptPrintForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == FromEdt || watched == ToEdt) && event->type() == QEvent::MouseButtonPress)
        RB3->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

TRptPrintForm::~TRptPrintForm() = default;

// A negative index leaves the printer as it was and only clears the details.
void TRptPrintForm::choosePrinter(int index)
{
    if (index >= 0)
        m_printer->setPrinterName(CB1->itemText(index));
    showPrinterInfo();
}

void TRptPrintForm::showPrinterInfo()
{
    if (CB1->currentIndex() < 0) {
        for (QLabel* l : {lblStatus, lblType, lblPosition, lblCommon})
            l->clear();
        PropButton->setEnabled(false);
        return;
    }
    PropButton->setEnabled(true);
    const QPrinterInfo info = QPrinterInfo::printerInfo(CB1->currentText());
    QString state;
    switch (info.state()) {
    case QPrinter::Idle: state = QStringLiteral("空闲"); break;
    case QPrinter::Active: state = QStringLiteral("正在打印"); break;
    default: state = QStringLiteral("就绪"); break;
    }
    // The connection status comes from QPrinter::isValid; idle and active states have their own
    // wording, and any other state shows 就绪.
    lblStatus->setText((m_printer->isValid() ? QStringLiteral("连接正常") : QStringLiteral("不能连接")) + u' ' + state);
    lblType->setText(info.printerName());
    lblPosition->setText(info.location());
    lblCommon->setText(info.description());
}

// Collated copies come out as 1 2 3 1 2 3, uncollated ones as 1 1 2 2 3 3.
void TRptPrintForm::showCollatePicture()
{
    // Three small sheets show the first three pages out: 1 2 3 when collated, 1 1 2 when not.
    QPixmap pm(56, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const bool collate = chkCollate->isChecked();
    const QString order = collate ? QStringLiteral("123") : QStringLiteral("112");
    for (int i = 0; i < 3; ++i) {
        const QRect sheet(2 + i * 18, 4, 14, 20);
        p.fillRect(sheet, Qt::white);
        p.drawRect(sheet);
        p.drawText(sheet, Qt::AlignCenter, order.mid(i, 1));
    }
    p.end();
    CollatePicture->setPixmap(pm);
}

// One non-digit empties the whole box: typing "12a" leaves it blank, and an empty box reads as 0,
// which accept rejects as below 1.
void TRptPrintForm::rangeEdited(QLineEdit* edit)
{
    for (const QChar c : edit->text())
        if (!c.isDigit()) {
            edit->clear();
            break;
        }
    RB3->setChecked(true);
}

// A single copy counts as collated whatever the box says, since order cannot differ.
bool TRptPrintForm::Collate() const
{
    return m_copies == 1 || chkCollate->isChecked();
}

// On a bad range the dialog stays open with focus on the first box. Valid examples are 1 to 5 of 5
// pages; 3 to 2, 0 to 4 and 2 to 6 of 5 pages are refused.
void TRptPrintForm::accept()
{
    m_copies = E1->value();
    if (RB1->isChecked()) {
        m_from = m_to = 0;
    } else if (RB2->isChecked()) {
        m_from = m_to = -1;
    } else {
        m_from = FromEdt->text().toInt();
        m_to = ToEdt->text().toInt();
        if (m_from < 1 || m_to < m_from || m_to > m_pageCount) {
            MsgBox(QStringLiteral("打印范围不正确！"), QStringLiteral("提示"), TMsgIcon::Warning, mbOk, mbOk);
            FromEdt->setFocus();
            return;
        }
    }
    QDialog::accept();
}

// The current page is resolved here, not in accept, so it is the caller's page at the time of
// printing. The all-pages code 0 to 0 goes to PageSequence as it is.
QList<int> TRptPrintForm::Sequence(int pageCount, int currentPage) const
{
    int from = m_from;
    int to = m_to;
    if (from == -1)
        from = to = currentPage;
    return PageSequence(pageCount, from, to, m_copies, Collate());
}
