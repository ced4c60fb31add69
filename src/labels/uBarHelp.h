#pragma once

// The help window of label printing, "报表帮助": a fixed text and 退出.

#include "uBaseD.h"

class QPlainTextEdit;
class QPushButton;

class TFrmBarHelp : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmBarHelp(QWidget* parent = nullptr);

    static QString HelpText();

    QPlainTextEdit* Memo1;
    QPushButton* BtExit;
};
