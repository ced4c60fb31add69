#pragma once

// The shortcut box: the keys that open the main working windows.

#include "uBaseD.h"

class QLabel;

class TFrmShortCut : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmShortCut(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
};
