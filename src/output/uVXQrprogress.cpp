/*
 * Prints a page sequence through PaintPages while a modal dialog shows the percent done and offers
 * a cancel button; cancelling aborts the printer job and the call returns false.
 */
#include "uVXQrprogress.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TPrintProgressForm::TPrintProgressForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintProgressForm"));
    setWindowTitle(QStringLiteral("正在打印..."));
    Info = new QLabel(this);
    Info->setObjectName(QStringLiteral("Info"));
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setTextVisible(false);
    CancelButton = new QPushButton(QStringLiteral("取 消"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Info);
    layout->addWidget(Gauge);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    setMinimumWidth(300);
    connect(CancelButton, &QPushButton::clicked, this, &TPrintProgressForm::reject);
}

void TPrintProgressForm::SetProgress(int percent)
{
    Gauge->setValue(percent);
    Info->setText(QStringLiteral("%1 %").arg(percent));
}

void TPrintProgressForm::reject()
{
    // Set before the dialog closes, so Cancelled() already reports true when the page callback
    // reads it.
    m_cancelled = true;
    QDialog::reject();
}

bool PrintReportWithProgress(const TPrintedPages& pages, const QList<int>& sequence, QPrinter* printer, QWidget* parent)
{
    if (sequence.isEmpty())
        return false;
    TPrintProgressForm form(parent);
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    // Lets the dialog paint before the first page is painted.
    QApplication::processEvents();
    const int total = int(sequence.size());
    const int painted = PaintPages(pages, sequence, printer, [printer] { printer->newPage(); }, [&](int done) {
        // Integer percent of pages done, e.g. 3 of 4 pages gives 75.
        form.SetProgress(done * 100 / total);
        // The operator's "取 消" is read between pages.
        QApplication::processEvents();
        return !form.Cancelled();
    });
    // Even when some pages were painted, a cancel aborts the whole printer job.
    if (form.Cancelled()) {
        printer->abort();
        return false;
    }
    form.close();
    // True only when at least one page was painted.
    return painted > 0;
}
