#pragma once

// The reader editor: the reader's code, name, type and contacts, registration date, deposit,
// whether he is stopped, his picture, and (shown only) his loan counters. A changed code takes
// the reader's loans and write-offs along; the counters and the last loan date belong to the
// desks and are never written here.

#include "uBaseDataEdit.h"

#include <QByteArray>

#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;

class TFrmReaderDataEdit : public TFrmBaseDataEdit {
    Q_OBJECT
public:
    explicit TFrmReaderDataEdit(QWidget* parent = nullptr);

    static inline const QString PhotoUnreadable = QStringLiteral("无法读取相片文件!");
    // A picture whose path is longer than the reader's row keeps (`width` characters): the desks
    // find the picture by its path.
    static QString PhotoPathTooLong(int width);

    QString OldCode;         // the code held when the code box was last entered
    QString PhotoPath;       // the picture file chosen in this dialog
    QString LastSavedCode;   // the reader saved last; empty when nothing was saved

    void FormShow() override;
    // The reader's boxes: his code, name, sex, type, department, identity, contacts, remarks and
    // deposit.
    QList<TColumnBox> ColumnBoxes() const override;
    bool CheckInput() override;
    void SaveData() override;
    void BeforeSave() override;

    void EditCodeEnter();
    // Leaving the code box: a code another reader has is refused (add: emptied; edit: the old
    // code comes back).
    void EditCodeExit();
    // Leaving the type box: an unknown type is refused and emptied.
    void EditSortExit();
    void SpeedButton1Click();
    void SBtInClick();
    void SpeedButton2Click();

    QLineEdit* EditCode;
    QLineEdit* EditName;
    QComboBox* EditSax;
    QLineEdit* EditSort;
    QToolButton* SpeedButton1;
    QLineEdit* EditTelday;
    QLineEdit* DBEdit1;    // TelNight
    QLineEdit* DBEdit4;    // HandTel
    QLineEdit* DBEdit8;    // CardId
    QLineEdit* DBEdit9;    // BornDate
    QComboBox* CmbDept;
    QDateEdit* DBDateTimeEditEh1;   // RegDate
    QLineEdit* DBEdit7;    // Addr
    QLineEdit* DBEdit6;    // E_mail
    QLineEdit* DBEdit3;    // Remarks
    QLineEdit* EditDeposum;
    QCheckBox* ChkStop;
    QLineEdit* EditBookQty;
    QLineEdit* EditTimes;
    QLineEdit* EditOverdue;
    QLineEdit* EditBookQty1;
    QLineEdit* EditTimes1;
    QLineEdit* EditOverdue1;
    QLabel* Image1;
    QToolButton* SBtIn;
    QToolButton* SpeedButton2;

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TPhoto { Keep, Set, Clear };
    void loadControls();
    void writeControls();
    // The boxes that show their column's text as it is and save it trimmed.
    QList<std::pair<const char*, QLineEdit*>> textBoxes() const;
    void showPicture(const QByteArray& bytes);
    QString m_readCode;   // the code of the edited row as read from the database
    TPhoto m_photo = TPhoto::Keep;
    bool m_noRegDate = false;   // the row had no registration date
    QByteArray m_photoBytes;
};
