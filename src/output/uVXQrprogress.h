#pragma once

// The progress window "正在打印..." shown while pages go to the printer; "取 消" aborts the job.

#include "uPrintSeam.h"

#include <QDialog>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;

class TPrintProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintProgressForm(QWidget* parent = nullptr);

    QLabel* Info;
    QProgressBar* Gauge;
    QPushButton* CancelButton;

    void SetProgress(int percent);
    bool Cancelled() const { return m_cancelled; }

protected:
    void reject() override;

private:
    bool m_cancelled = false;
};

// Prints the pages of sequence on the printer with the progress window up; false when the
// operator cancelled (the job is aborted) or nothing was printed.
bool PrintReportWithProgress(const TPrintedPages& pages, const QList<int>& sequence, QPrinter* printer,
                             QWidget* parent = nullptr);
