#pragma once

// The book editor: one copy of the catalogue, added or edited. Leaving the class box numbers a
// new copy within its class; Enter in the ISBN box finds the publisher by its prefix and, when
// 套录 is checked, copies the description of an earlier copy or of the pre-catalogue. The save
// keeps the title's search codes, carries a changed code into the copy's loans and write-offs,
// and counts a new copy against the orders of its title or ISBN, all in one transaction.
//
// Caller protocol: AddMode 1 (add) or 2 (edit, with EditId), exec(), then LastSavedId (the Id of
// the row saved last, empty when nothing was saved) and LastSavedCode.

#include "uBaseDataEdit.h"

#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
struct TCatalogueDesc;

class TFrmBookDataEdit : public TFrmBaseDataEdit {
    Q_OBJECT
public:
    explicit TFrmBookDataEdit(QWidget* parent = nullptr);

    qint64 EditId = 0;         // the Id of the row to edit
    QString OldCode;           // the code held when the code box was last entered
    QString LastSavedId;       // the Id of the row saved last; empty until a save succeeds
    QString LastSavedCode;     // its code

    void FormShow() override;
    bool CheckInput() override;
    void SaveData() override;
    void BeforeSave() override;

    void EditCodeEnter();
    void EditCodeExit();
    // Leaving the class box: an unknown class is refused and emptied; a new copy is numbered.
    virtual void EditSortExit();
    // Enter in the ISBN box: the publisher from the prefix, then copy cataloguing.
    virtual void EditISBNEnter();
    // Leaving the ISBN box: nothing here.
    virtual void EditISBNExit();
    void SpeedButton1Click();   // the class tree
    void SpeedButton2Click();   // the supplier picker
    void SpeedButton3Click();   // the publisher picker
    void EditRemarksDblClick();
    void EditRemarks1DblClick();
    // Puts the description columns of `row` into the controls (code and loan columns untouched).
    void CopyInto(const QVariantMap& row);

    QLineEdit* EditCode;
    QLineEdit* EditSet;
    QLineEdit* EditISBN;
    QLineEdit* EditSort;
    QToolButton* SpeedButton1;
    QLineEdit* DBEdit8;        // SortNum
    QLineEdit* EditSCode;
    QLineEdit* EditName;
    QLineEdit* EditYName;
    QLineEdit* EditPublisher;
    QToolButton* SpeedButton3;
    QLineEdit* DBEdit1;        // Writer
    QLineEdit* DBEdit2;        // Translator
    QComboBox* CmbPosi;
    QComboBox* CmbLang;
    QComboBox* CmbPrint;
    QComboBox* CmbSize;
    QComboBox* CmbGrade;
    QComboBox* CmbAttach;
    QLineEdit* DBEdit9;        // PubDate
    QDateEdit* DTPRegDate;
    QLineEdit* EditPrice;
    QLineEdit* EditAvePrice;
    QLineEdit* DBEdit7;        // BookPage
    QLineEdit* DBEdit10;       // PubNum
    QComboBox* DBComboBox6;    // IsLimit
    QLineEdit* EditSupplier;
    QToolButton* SpeedButton2;
    QPlainTextEdit* EditRemarks;
    QLineEdit* DBEdit4;        // IsOut
    QLineEdit* DBEdit5;        // BorrowDate
    QLineEdit* DBEdit6;        // Times
    QLineEdit* DBEdit3;        // Borrowman
    QPlainTextEdit* EditRemarks1;
    QCheckBox* ChkSet;
    QRadioButton* Rb2;         // 预编库
    QRadioButton* Rb1;         // 图书库
    QCheckBox* ChkCopy;

protected:
    // The editor of the rows `desc` names; without codes there are no code, loan or
    // copy-cataloguing controls.
    TFrmBookDataEdit(const TCatalogueDesc& desc, QWidget* parent);
    bool FormEventFilter(QObject* watched, QEvent* event) override;
    const TCatalogueDesc& desc() const;

private:
    const TCatalogueDesc* m_desc;
    // The edited row came (Append, Edit): its values into the controls.
    void rowChanged();
    void setControl(const QString& column, const QVariant& value);
    void writeControls();
    void showLoanState();
    bool adding() const;

    QString m_readCode;        // the code of the edited row as read from the database
    bool m_noRegDate = false;  // the row has no registration date
};
