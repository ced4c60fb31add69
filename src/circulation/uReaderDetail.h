#pragma once

// "读者信息": the read-only card of one reader with the contacts.

#include "uBaseD.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFrmReaderDetail : public TFrmBaseD {
    Q_OBJECT
public:
    explicit TFrmReaderDetail(QWidget* parent = nullptr);

    void InitForm() override;
    // Reads the reader; false when there is no such reader.
    bool LoadReader(const QString& code);

    QLineEdit* EditCode;
    QLineEdit* EditName;
    QLineEdit* EditMail;
    QToolButton* SpeedButton1;   // 发信
    QPlainTextEdit* Memo1;       // phones
    QPlainTextEdit* MemoAddr;
    QLineEdit* EditDept;
    QPushButton* BitBtn1;        // 关闭

private:
    void SpeedButton1Click();
};

// Shows the card of a reader with the three phone lines, modally. Nothing for an empty code.
void ShowReaderDetail(const QString& readerCode, QWidget* parent = nullptr);
