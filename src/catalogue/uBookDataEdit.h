#pragma once

// The book editor: one copy of the catalogue, added or edited, with the catalogue editors'
// rules. Enter in the ISBN box finds the publisher by its prefix and, when 套录 is checked,
// copies the description of an earlier copy or of the pre-catalogue.
//
// Caller protocol: AddMode 1 (add) or 2 (edit, with EditId), exec(), then LastSavedId (the Id of
// the row saved last, empty when nothing was saved) and LastSavedCode.

#include "uCatalogueDataEdit.h"

class QRadioButton;

class TFrmBookDataEdit : public TFrmCatalogueDataEdit {
    Q_OBJECT
public:
    explicit TFrmBookDataEdit(QWidget* parent = nullptr);

    // Enter in the ISBN box: the publisher from the prefix, then copy cataloguing.
    void EditISBNEnter() override;
    void SpeedButton3Click();   // the publisher picker
    void EditRemarksDblClick() override;
    void EditRemarks1DblClick();

    QLineEdit* EditSet;
    QLineEdit* EditYName;
    QLineEdit* EditPublisher;
    QToolButton* SpeedButton3;
    QLineEdit* DBEdit2;        // Translator
    QLineEdit* DBEdit9;        // PubDate
    QLineEdit* DBEdit10;       // PubNum
    QPlainTextEdit* EditRemarks1;
    QCheckBox* ChkSet;
    QRadioButton* Rb2;         // 预编库
    QRadioButton* Rb1;         // 图书库

protected:
    // The editor of the rows `desc` names; without codes there are no code, loan or
    // copy-cataloguing controls.
    TFrmBookDataEdit(const TCatalogueDesc& desc, QWidget* parent);
    bool FormEventFilter(QObject* watched, QEvent* event) override;
    // The publisher whose ISBN prefix `isbn` begins with, into its box; the box stays when none.
    void FillPublisher(const QString& isbn);
};
