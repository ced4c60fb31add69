#pragma once

// The reader type editor: the type's name (fixed once saved) and its loan rules for books and
// periodicals. Saves only for an operator holding the right 读者类别.

#include "uBaseDataEdit.h"

#include <QList>

class QCheckBox;
class QLineEdit;

class TFrmReaderTypeDataEdit : public TFrmBaseDataEdit {
    Q_OBJECT
public:
    explicit TFrmReaderTypeDataEdit(QWidget* parent = nullptr);

    QString LastSavedCode;   // the type saved last; empty when nothing was saved

    void FormShow() override;
    // The name and the loan limits.
    QList<TColumnBox> ColumnBoxes() const override;
    bool CheckInput() override;
    void SaveData() override;
    // Inside the save's transaction: an operator without the right 读者类别 is refused.
    void BeforeSave() override;
    // Leaving the name box while adding: a name already used is refused and emptied.
    void EditCodeExit();

    QLineEdit* EditCode;      // Code
    QLineEdit* EditCeQty;     // CeQty
    QLineEdit* EditLimitDay;  // LimitDay
    QLineEdit* EditRenewTime; // RenewTime
    QCheckBox* CbIsLimit;     // IsLimit
    QLineEdit* EditCeQty1;    // CeQty1
    QLineEdit* EditLimitDay1; // LimitDay1
    QCheckBox* CbIsLimit1;    // IsLimit1

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    // The boxes of the loan limits: the column each fills and the caption the operator reads.
    struct TLimitBox {
        QLineEdit* edit;
        const char* field;
        QString caption;
    };
    QList<TLimitBox> limitBoxes() const;
    void loadControls();
};
