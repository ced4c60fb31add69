#pragma once

// What the book and periodical condition dialogs share: the boxes both ask (code, title, call
// number, publisher, ISBN, class, author, shelf, loan state, first memo), the red note on the
// search codes over two columns of terms, F5 in the class box for the class tree and elsewhere
// for the publisher picker, the shelf list, and the condition built from the kind's terms.

#include "uBaseCond.h"

#include <span>
#include <utility>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QToolButton;
struct TCatalogueDesc;
struct TCatalogueTerms;

class TFrmCatalogueCond : public TFrmBaseCond {
    Q_OBJECT
public:
    // Inherited; the shelf list from its table, nothing chosen.
    void InitForm() override;
    // The terms as the boxes hold them.
    virtual TCatalogueTerms Terms() const = 0;
    // The boxes of the terms a search text is looked up by, in the order the rules count them
    // (TCatalogueRules::TermsRefusal); null for a term this kind does not ask. The base gives
    // those every kind asks.
    virtual QList<QWidget*> TermBoxes() const;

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
    QComboBox* CmbState;
    QLineEdit* EditRemarks;

protected:
    // The dialog of the rows `desc` names.
    TFrmCatalogueCond(const TCatalogueDesc& desc, QWidget* parent);
    const TCatalogueDesc& desc() const { return *m_desc; }
    void setDesc(const TCatalogueDesc& desc) { m_desc = &desc; }

    bool BuildCondition() override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

    // A box and an editable list of this dialog on its panel.
    QLineEdit* NewBox(const char* name);
    QComboBox* NewCombo(const char* name);
    // The boxes every kind asks: code, title, call number, publisher and ISBN, class, author,
    // shelf, loan state and first memo. The publisher and class boxes sit with their picker
    // buttons in PublisherCell and SortCell.
    void NewCommonTerms();
    QWidget* PublisherCell = nullptr;
    QWidget* SortCell = nullptr;
    // The red `note` in row 0, then two caption/control pairs a row; each caption is its
    // control's buddy. Returns the grid and, in `rows`, the first row below the pairs.
    QGridLayout* LayOutTerms(const QString& note, std::span<const std::pair<const char*, QWidget*>> pairs,
                             int* rows = nullptr);
    // The terms of the boxes every kind asks; each kind adds its own.
    TCatalogueTerms CommonTerms() const;

private:
    const TCatalogueDesc* m_desc;
};
