#pragma once

// The order-line editor of book orders (TFrmBookShortDataEdit "图书征订") and periodical
// subscriptions (TFrmMagzOrderDataEdit "征订信息"): the order number is tested on leaving its box
// when adding and read-only when editing; leaving the price or the quantity box sets the amount
// to quantity times price; the class tree and the publisher picker on F5; the number is tested
// again inside the save's transaction.
//
// Caller protocol: as every TFrmBaseDataEdit; LastSavedCode is the order number saved last.

#include "uBaseDataEdit.h"

#include <QHash>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
struct TOrderDesc;

class TFrmOrderDataEdit : public TFrmBaseDataEdit {
    Q_OBJECT
public:
    QString LastSavedCode;

    void FormShow() override;
    // Every box of the order line, the remarks memo last.
    QList<TColumnBox> ColumnBoxes() const override;
    bool CheckInput() override;
    void SaveData() override;
    void BeforeSave() override;

    void EditCodeExit();
    // Leaving the price or the quantity box.
    void EditPriceExit();
    void SpeedButton1Click();   // the class tree
    void SpeedButton3Click();   // the publisher picker (books)

    // The control of a column ("Name", "BookPrice" ...); null when the kind has none.
    QWidget* Control(const QString& column) const { return m_controls.value(column); }

    QLineEdit* EditCode;
    QLineEdit* EditName;
    QLineEdit* EditSort;
    QToolButton* SpeedButton1;
    QLineEdit* EditPublisher = nullptr;   // books only
    QToolButton* SpeedButton3 = nullptr;
    QComboBox* CmbLang;
    QComboBox* CmbPubfreq = nullptr;      // subscriptions only
    QDateEdit* DTPRegDate;
    QLineEdit* EditPrice;
    QLineEdit* EditQty;
    QLineEdit* EditBeBuy;
    QLineEdit* EditSum;
    QPlainTextEdit* DBMemo1;

protected:
    TFrmOrderDataEdit(const TOrderDesc& desc, QWidget* parent);
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    void rowChanged();
    void writeControls();
    bool adding() const;

    const TOrderDesc& m_desc;
    QHash<QString, QWidget*> m_controls;
    QStringList m_columns;
};

class TFrmBookShortDataEdit : public TFrmOrderDataEdit {
    Q_OBJECT
public:
    explicit TFrmBookShortDataEdit(QWidget* parent = nullptr);
};

class TFrmMagzOrderDataEdit : public TFrmOrderDataEdit {
    Q_OBJECT
public:
    explicit TFrmMagzOrderDataEdit(QWidget* parent = nullptr);
};
