#pragma once

// The reader-card window "打印借书证": the cards of the readers the reader list's statement gives,
// front ("ReaderCard.rmf") or back ("ReaderCardB.rmf"); the card-back text is kept in
// AcctInfo.Rcardmemo, saved by "退出(&E)" and left as it was when the window is left otherwise.

#include "uBaseD.h"
#include "uDbEngine.h"

class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFrmPrintReaderCard : public TFrmBaseD {
    Q_OBJECT
public:
    // The readers: `select` (without WHERE) with `condition`, in `orderBy`, the first `maxRows`
    // of them (0: all).
    TFrmPrintReaderCard(QString select, TSqlCondition condition, QString orderBy, int maxRows, QWidget* parent = nullptr);

    void InitForm() override;

    QRadioButton* Rb1;         // 打印借书证正面
    QRadioButton* Rb2;         // 打印借书证背面
    QPushButton* SbtPrint;
    QPushButton* SbtPreview;
    QPushButton* SbtDesign;
    QPushButton* BtExit;
    QPlainTextEdit* Memo1;     // the card-back text

    QString CurrentTemplate;

    void SbtPrintClick();
    void SbtPreviewClick();
    void SbtDesignClick();
    void BtExitClick();

private:
    void runTemplate(int action);

    QString m_select;
    TSqlCondition m_condition;
    QString m_orderBy;
    int m_maxRows;
};
