#pragma once

// The progress box of long work (the upgrade of an earlier library at start, the repair): no
// caption, a text and a progress bar.

#include <QDialog>

class QLabel;
class QProgressBar;

class TFrmShowProcMess : public QDialog {
    Q_OBJECT
public:
    explicit TFrmShowProcMess(QWidget* parent = nullptr);
    // Sets the text and the progress (0..100) and paints them at once; a box just shown is put
    // on the screen first. Between the steps of the work the operator's input waits.
    void SetProgress(const QString& text, int percent);

    QLabel* Lb;
    QProgressBar* PB;

private:
    bool m_onScreen = false;   // the window system has shown the box (or was given its time)
};
