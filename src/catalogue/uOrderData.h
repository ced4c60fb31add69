#pragma once

// The order lists (TFrmBookShortData "图书征订", TFrmMagzOrderData "期刊征订"): the order lines
// by number, the quick search on number and title, the condition dialog, the editor for adding
// and editing, and "清除购齐", which removes the lines whose copies have all arrived and reads
// the list again. One list serves both kinds; the kind's descriptor and its two dialogs are what
// differ.

#include "uCodeListData.h"

class QLabel;
class QLineEdit;
class QToolButton;
struct TOrderDesc;

class TFrmOrderData : public TFrmCodeListData {
    Q_OBJECT
public:
    void BtFindClick() override;
    void SbtFindClick();
    void BtClearClick();

    QLabel* Label1;
    QLineEdit* Editcode;
    QToolButton* SbtFind;
    QToolButton* BtClear;

protected:
    // The kind's condition dialog: false when it was cancelled.
    using TConditionDialog = bool (*)(QWidget* parent, TSqlCondition* condition);
    TFrmOrderData(const TOrderDesc& desc, const QString& reportFile, TEditDialog edit, TConditionDialog condition,
                  QWidget* parent);
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    const TOrderDesc& m_desc;
    TConditionDialog m_condition;
};

class TFrmBookShortData : public TFrmOrderData {
    Q_OBJECT
public:
    explicit TFrmBookShortData(QWidget* parent = nullptr);
};

class TFrmMagzOrderData : public TFrmOrderData {
    Q_OBJECT
public:
    explicit TFrmMagzOrderData(QWidget* parent = nullptr);
};
