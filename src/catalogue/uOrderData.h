#pragma once

// The order lists (TFrmBookShortData "图书征订", TFrmMagzOrderData "期刊征订"): the order lines
// by number, the quick search on number and title, the condition dialog, the editor for adding
// and editing, and "清除购齐", which removes the lines whose copies have all arrived and reads
// the list again.

#include "uMDIBaseData.h"

class QLabel;
class QLineEdit;
class QToolButton;
struct TOrderDesc;

class TFrmOrderData : public TMDIBaseData {
    Q_OBJECT
public:
    void InitForm() override;
    bool CanDelete() override;
    void BtFindClick() override;
    void SbtFindClick();
    void BtClearClick();
    // Opens the list on the lines meeting `condition` (empty: every line).
    void OpenList(const TSqlCondition& condition);

    QLabel* Label1;
    QLineEdit* Editcode;
    QToolButton* SbtFind;
    QToolButton* BtClear;

protected:
    TFrmOrderData(const TOrderDesc& desc, QWidget* parent);
    // The condition dialog of the kind; false when it was cancelled.
    virtual bool RunCondition(TSqlCondition* condition) = 0;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

    const TOrderDesc& m_desc;
};

class TFrmBookShortData : public TFrmOrderData {
    Q_OBJECT
public:
    explicit TFrmBookShortData(QWidget* parent = nullptr);
    void BtAddClick() override;
    void BtEditClick() override;

protected:
    bool RunCondition(TSqlCondition* condition) override;
};

class TFrmMagzOrderData : public TFrmOrderData {
    Q_OBJECT
public:
    explicit TFrmMagzOrderData(QWidget* parent = nullptr);
    void BtAddClick() override;
    void BtEditClick() override;

protected:
    bool RunCondition(TSqlCondition* condition) override;
};
