#pragma once

// What the book, pre-catalogue and periodical editors share: one copy of the catalogue, added
// or edited, under the rules of its descriptor. The code box refuses a code another row holds;
// leaving the class box refuses an unknown class and numbers a new copy within its class; F5
// opens the class tree and the supplier picker; the save keeps the title's search codes,
// carries a changed code into the copy's loans and write-offs and counts a new copy against the
// orders, all in one transaction. 保存增加 with copy-previous starts the next copy as the one
// saved last. Each kind adds its own boxes and lays them out with the helpers below.
//
// Caller protocol: AddMode 1 (add) or 2 (edit, with EditId), exec(), then LastSavedId (the Id of
// the row saved last, empty when nothing was saved) and LastSavedCode.

#include "uBaseDataEdit.h"

#include <QHash>
#include <QVariantMap>

#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TFrmBookMemo;
struct TCatalogueDesc;

class TFrmCatalogueDataEdit : public TFrmBaseDataEdit {
    Q_OBJECT
public:
    qint64 EditId = 0;         // the Id of the row to edit
    QString OldCode;           // the code held when the code box was last entered
    QString LastSavedId;       // the Id of the row saved last; empty until a save succeeds
    QString LastSavedCode;     // its code

    void FormShow() override;
    // The boxes bound to the row's columns, the prices among them.
    QList<TColumnBox> ColumnBoxes() const override;
    bool CheckInput() override;
    void SaveData() override;
    void BeforeSave() override;

    void EditCodeEnter();
    void EditCodeExit();
    // Leaving the class box: an unknown class is refused and emptied; a new copy is numbered.
    virtual void EditSortExit();
    // Enter in a filled ISBN box; nothing here.
    virtual void EditISBNEnter();
    // Leaving the ISBN box; nothing here.
    virtual void EditISBNExit();
    void SpeedButton1Click();   // the class tree
    void SpeedButton2Click();   // the supplier picker
    // Double click in the first memo: the kind's larger popup.
    virtual void EditRemarksDblClick() = 0;
    // Puts the description columns of `row` into the controls (code and loan columns untouched).
    void CopyInto(const QVariantMap& row);

    QLineEdit* EditCode;
    QLineEdit* EditISBN;
    QLineEdit* EditSort;
    QToolButton* SpeedButton1;
    QLineEdit* DBEdit8;        // SortNum
    QLineEdit* EditSCode;
    QLineEdit* EditName;
    QLineEdit* DBEdit1;        // Writer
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
    QCheckBox* ChkCopy;

protected:
    TFrmCatalogueDataEdit(const TCatalogueDesc& desc, QWidget* parent);
    const TCatalogueDesc& desc() const;
    bool adding() const;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

    // A control bound one to one to a column of the row: the column's text into it, its text
    // (trimmed, empty as NULL) back.
    struct TBound {
        const char* column;
        QWidget* control;
    };
    // Binds the controls every kind has (the code box only where the rows have codes) and the
    // kind's own `bound` controls to their columns.
    void BindColumns(std::initializer_list<TBound> bound);
    // Connects the picker buttons and watches the code, ISBN, class, supplier and memo boxes;
    // after the boxes are made (their key handlers then see the keys last).
    void WatchCommonControls();
    // A column the kind shows in a way of its own: true when it took the value.
    virtual bool SetOwnControl(const QString& column, const QVariant& value);
    // Writes the columns SetOwnControl shows into the row.
    virtual void WriteOwnControls();
    // A new row's defaults, beyond its registration date `today`.
    virtual void NewRowDefaults(const QDate& today);

    // The controls' builders: a box, a list, a date box, a read-only box, a picker button and a
    // memo, each of this window on its panel.
    QLineEdit* NewBox(const char* name);
    QComboBox* NewCombo(const char* name);
    QDateEdit* NewDateBox(const char* name);
    QLineEdit* NewShownBox(const char* name);
    QToolButton* NewPickButton(const char* name);
    QPlainTextEdit* NewMemo(const char* name, int height);
    // The code, ISBN, class (with the class tree's button), class number, call number and title
    // boxes; the six lookup lists; the registration date, prices, pages, lending limit and supplier;
    // the loan boxes: the same in every kind.
    void NewHeadBoxes();
    void NewLookupCombos();
    void NewStockBoxes();
    void NewLoanBoxes();

    // Three label/control pairs a row from row 0; returns the first row below them.
    int LayOutPairs(QGridLayout* grid, std::span<const std::pair<const char*, QWidget*>> pairs);
    // A memo over the width of the pairs, its caption at the top left.
    void AddMemoRow(QGridLayout* grid, int& row, const char* caption, QPlainTextEdit* memo);
    // The loan state in one row; the borrower captioned `borrowerCaption`.
    void AddLoanRow(QGridLayout* grid, int& row, const char* borrowerCaption);
    // The last row: `options` (may hold the kind's own), then copy-previous; spare height below.
    void AddOptionsRow(QGridLayout* grid, int row, QHBoxLayout* options);
    // A new copy's class number and call number, next within the class `sortCode`.
    void NumberInClass(const QString& sortCode);
    // Shows the memo's text in `popup` and takes it back when the popup is accepted.
    void EditInPopup(TFrmBookMemo& popup, QPlainTextEdit* memo);

private:
    const TCatalogueDesc* m_desc;
    std::vector<TBound> m_bound;
    // The edited row came (Append, Edit): its values into the controls.
    void rowChanged();
    void setControl(const QString& column, const QVariant& value);
    void writeControls();
    void showLoanState();

    QString m_readCode;        // the code of the edited row as read from the database
    bool m_noRegDate = false;  // the row has no registration date
    QHash<QWidget*, QString> m_captions;  // the caption beside each laid-out box, without its colon
};
