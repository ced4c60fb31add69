#pragma once

// The conditions of the book catalogue list: code, title (or its search codes), original title,
// call number, publisher, ISBN, class, author, translator, shelf, loan state, summary, abstract,
// new copies only and a code range, each used when filled, all of them holding.

#include "uBaseCond.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
struct TCatalogueDesc;
struct TCatalogueTerms;

class TFrmBookCond : public TFrmBaseCond {
    Q_OBJECT
public:
    explicit TFrmBookCond(QWidget* parent = nullptr);

    // Inherited; the shelf list from its table; the focus to the code box.
    void InitForm() override;
    // The dialog for the rows `desc` names (the books unless told): without codes the code,
    // state and code-range boxes are hidden and add nothing.
    void UseCatalogue(const TCatalogueDesc& desc);
    // The terms as the boxes hold them.
    TCatalogueTerms Terms() const;

    void SbtSortClick();
    void SpeedButton1Click();

    QLineEdit* EditCode;
    QLineEdit* EditName;
    QLineEdit* EditYName;
    QLineEdit* EditScode;
    QLineEdit* EditPublisher;
    QToolButton* SpeedButton1;
    QLineEdit* EditISBN;
    QLineEdit* EditSort;
    QToolButton* SbtSort;
    QLineEdit* EditWriter;
    QLineEdit* EditTranslator;
    QComboBox* CmbPosi;
    QLineEdit* EditRemarks;
    QLineEdit* EditRemarks1;
    QComboBox* CmbState;
    QCheckBox* ChkNew;
    QCheckBox* ChkCode;
    QLineEdit* EditFrom;
    QLineEdit* EditTo;

protected:
    bool BuildCondition() override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    const TCatalogueDesc* m_desc;
};
