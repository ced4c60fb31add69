#pragma once

// The write-off editor of books and periodicals (TFrmBookRejectDataEdit, TFrmMagzRejectDataEdit
// name the two kinds): the date, the reader (name shown on leaving the box, F5 picks), the copy
// (title, publisher or editorial office, year and issue shown on leaving the box, the amount
// set to the copy's price each time; F5 picks), the amount and a remark. The save marks the
// copy "报废" and posts the row in one transaction; a changed copy code gives the copy named
// before its state back unless another write-off still names it.
//
// Caller protocol: as every TFrmBaseDataEdit; LastSavedCode is the copy code saved last.

#include "uBaseDataEdit.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
struct TRejectDesc;

class TFrmRejectDataEdit : public TFrmBaseDataEdit {
    Q_OBJECT
public:
    QString LastSavedCode;

    void FormShow() override;
    // The reader and copy codes, the amount and the remarks.
    QList<TColumnBox> ColumnBoxes() const override;
    bool CheckInput() override;
    void SaveData() override;
    void BeforeSave() override;

    void EditRcodeExit();
    void EditBCodeExit();
    void SpeedButton1Click();   // the copy picker
    void SpeedButton2Click();   // the reader picker (on SpeedButton3)

    QDateEdit* DTPRejectDate;
    QLineEdit* EditRcode;
    QToolButton* SpeedButton3;
    QLineEdit* EditRName;
    QLineEdit* EditBCode;
    QToolButton* SpeedButton1;
    QLineEdit* EditBName;
    QLineEdit* EditPublisher;
    QLineEdit* EditYear;        // periodicals only
    QLineEdit* EditNo;          // periodicals only
    QLineEdit* EditRejectsum;
    QLineEdit* DBEdit1;         // Remarks

protected:
    TFrmRejectDataEdit(const TRejectDesc& desc, QWidget* parent);
    // The copy picker of the kind; the chosen code, or empty.
    virtual QString PickCopy() = 0;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void rowChanged();
    void writeControls();
    void showCopy(bool setAmount);
    bool adding() const;

    const TRejectDesc& m_desc;
    QString m_readCode;   // the copy code of the edited row as read
};
