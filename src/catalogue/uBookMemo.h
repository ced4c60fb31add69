#pragma once

// The popup that edits a book's summary in a larger box: the caller puts the text into Memo1,
// shows the popup modally and takes Memo1's text back after an Accepted result.

#include "uBaseD.h"

class QPlainTextEdit;
class QPushButton;

class TFrmBookMemo : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmBookMemo(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QPushButton* BtOK;       // 确定(&O)
    QPushButton* BtCancel;   // 取消(&C)

    void BtCancelClick();
};
