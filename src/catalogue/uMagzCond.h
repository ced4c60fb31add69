#pragma once

// The conditions of the periodical list: code, title (or its search codes), call number,
// publisher, ISSN, class, editorial office, shelf, year, issue number, loan state, contents,
// and always the issue kind; preset to this business year's current issues.

#include "uBaseCond.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
struct TCatalogueTerms;

class TFrmMagzCond : public TFrmBaseCond {
    Q_OBJECT
public:
    explicit TFrmMagzCond(QWidget* parent = nullptr);

    // Inherited; the shelf list, the business year and 现刊; the focus to the code box.
    void InitForm() override;
    TCatalogueTerms Terms() const;

    void SbtSortClick();
    void SpeedButton1Click();

    QLineEdit* EditCode;
    QLineEdit* EditName;
    QLineEdit* EditScode;
    QLineEdit* EditPublisher;
    QToolButton* SpeedButton1;
    QLineEdit* EditISBN;
    QLineEdit* EditSort;
    QToolButton* SbtSort;
    QLineEdit* EditWriter;
    QComboBox* CmbPosi;
    QLineEdit* EditYear;
    QLineEdit* EditNo;
    QComboBox* CmbState;
    QLineEdit* EditRemarks;
    QRadioButton* Rbx;        // 现刊
    QRadioButton* Rbg;        // 过刊

protected:
    bool BuildCondition() override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;
};
