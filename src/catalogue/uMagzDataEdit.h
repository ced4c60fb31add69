#pragma once

// The periodical editor: one issue copy of the catalogue, added or edited. It keeps the book
// editor's rules through the periodical descriptor: leaving the class box numbers a new issue
// over the class's call numbers; leaving the ISSN box copies the description, the issue numbers
// and the year of the first stored copy of that ISSN; the save keeps the title's search codes,
// carries a changed code into the copy's loans and write-offs, counts a new copy against the
// subscriptions of its title or ISSN and stores the issue kind, all in one transaction.
//
// Caller protocol: AddMode 1 (add) or 2 (edit, with EditId), Rbx or Rbg checked (a new issue
// starts as a back issue), exec(), then LastSavedId and LastSavedCode.

#include "uBaseDataEdit.h"

#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
struct TCatalogueDesc;

class TFrmMagzDataEdit : public TFrmBaseDataEdit {
    Q_OBJECT
public:
    explicit TFrmMagzDataEdit(QWidget* parent = nullptr);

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
    // Leaving the class box: an unknown class is refused and emptied; a new issue is numbered.
    void EditSortExit();
    // Leaving the ISSN box: the first stored copy of the ISSN lends its description.
    void EditISBNExit();
    // Either radio button: a current issue shows its running number, a back issue its gaps.
    void RbxClick();
    void SpeedButton1Click();   // the class tree
    void SpeedButton2Click();   // the supplier picker
    void EditRemarksDblClick();
    // Puts the description columns of `row` into the controls (code and loan columns untouched).
    void CopyInto(const QVariantMap& row);

    QLineEdit* EditCode;
    QLineEdit* EditISBN;
    QLineEdit* EditSort;
    QToolButton* SpeedButton1;
    QLineEdit* DBEdit8;        // SortNum
    QLineEdit* EditSCode;
    QLineEdit* EditName;
    QLineEdit* DBEdit1;        // Writer: the editorial office
    QLineEdit* EditPubNo;
    QComboBox* CmbPubfreq;
    QLineEdit* EditYear;       // Orderyear
    QLineEdit* EditPeriodNo;
    QLineEdit* EditZPeriodNo;
    QLineEdit* EditPostNo;
    QLineEdit* EditPeriodSt;
    QDateEdit* DTPPubDate;     // an empty date shows blank
    QComboBox* CmbPosi;
    QComboBox* CmbLang;
    QComboBox* CmbPrint;
    QComboBox* CmbSize;
    QComboBox* CmbGrade;
    QComboBox* CmbAttach;
    QDateEdit* DTPRegDate;
    QLineEdit* EditPrice;
    QLineEdit* EditAvePrice;
    QLineEdit* DBEdit7;        // BookPage
    QComboBox* DBComboBox6;    // IsLimit
    QLineEdit* EditSupplier;
    QToolButton* SpeedButton2;
    QPlainTextEdit* EditRemarks;
    QLineEdit* DBEdit4;        // IsOut
    QLineEdit* DBEdit5;        // BorrowDate
    QLineEdit* DBEdit6;        // Times
    QLineEdit* DBEdit3;        // Borrowman
    QRadioButton* Rbx;         // 现刊
    QRadioButton* Rbg;         // 过刊
    QCheckBox* ChkCopy;
    QLabel* LabelZPeriodNo;
    QLabel* LabelPeriodSt;

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    const TCatalogueDesc& desc() const;
    void rowChanged();
    void setControl(const QString& column, const QVariant& value);
    void writeControls();
    void showLoanState();
    bool adding() const;

    QString m_readCode;        // the code of the edited row as read from the database
    QString m_publisher;       // carried only by copies from earlier issues
    bool m_noRegDate = false;  // the row has no registration date
};
