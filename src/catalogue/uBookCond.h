#pragma once

// The conditions of the book catalogue list: code, title (or its search codes), original title,
// call number, publisher, ISBN, class, author, translator, shelf, loan state, summary, abstract,
// new copies only and a code range, each used when filled, all of them holding.

#include "uCatalogueCond.h"

class QCheckBox;

class TFrmBookCond : public TFrmCatalogueCond {
    Q_OBJECT
public:
    explicit TFrmBookCond(QWidget* parent = nullptr);

    // Inherited; the focus to the code box (to the title without codes).
    void InitForm() override;
    // The dialog for the rows `desc` names (the books unless told): without codes the code,
    // state and code-range boxes are hidden and add nothing.
    void UseCatalogue(const TCatalogueDesc& desc);
    TCatalogueTerms Terms() const override;
    // With the original title, the translator and the abstract.
    QList<QWidget*> TermBoxes() const override;

    QLineEdit* EditYName;
    QLineEdit* EditTranslator;
    QLineEdit* EditRemarks1;
    QCheckBox* ChkNew;
    QCheckBox* ChkCode;
    QLineEdit* EditFrom;
    QLineEdit* EditTo;
};
