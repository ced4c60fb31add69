#pragma once

// The publisher editor: the publisher's name (the key, fixed once saved) and its ISBN
// publisher prefix. The name's search codes are derived when it is saved.

#include "uBaseDataEdit.h"

class QLineEdit;

class TFrmBookPubDataEdit : public TFrmBaseDataEdit {
    Q_OBJECT
public:
    explicit TFrmBookPubDataEdit(QWidget* parent = nullptr);

    QString LastSavedCode;   // the name saved last; empty when nothing was saved

    void FormShow() override;
    // The name and the ISBN prefix.
    QList<TColumnBox> ColumnBoxes() const override;
    bool CheckInput() override;
    void SaveData() override;
    // Leaving a box while adding: an ISBN prefix another publisher has is refused and the
    // name box emptied, so the row cannot be saved until the operator looks again.
    void EditCodeExit();

    QLineEdit* EditCode;
    QLineEdit* EditIsbn;

protected:
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void loadControls();
};
