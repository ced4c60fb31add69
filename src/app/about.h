#pragma once

// The about box: the product picture and its release date, without a border. A click or Esc
// closes it.

#include <QDialog>

class QLabel;

class Taboutform : public QDialog {
    Q_OBJECT
public:
    explicit Taboutform(QWidget* parent = nullptr);

    QLabel* Image1;   // the product picture, filling the window
    QLabel* LbDate;   // the release date

protected:
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the about box modally.
void ShowAboutBox(QWidget* parent = nullptr);
