#pragma once

// The conditions of the periodical list: code, title (or its search codes), call number,
// publisher, ISSN, class, editorial office, shelf, year, issue number, loan state, contents,
// and always the issue kind; preset to this business year's current issues.

#include "uCatalogueCond.h"

class QRadioButton;

class TFrmMagzCond : public TFrmCatalogueCond {
    Q_OBJECT
public:
    explicit TFrmMagzCond(QWidget* parent = nullptr);

    // Inherited; the business year and 现刊; the focus to the code box.
    void InitForm() override;
    TCatalogueTerms Terms() const override;

    QLineEdit* EditYear;
    QLineEdit* EditNo;
    QRadioButton* Rbx;        // 现刊
    QRadioButton* Rbg;        // 过刊
};
