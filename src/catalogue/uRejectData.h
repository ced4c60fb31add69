#pragma once

// The write-off lists of books and periodicals (TFrmBookRejectData "图书报废",
// TFrmMagzRejectData "期刊报废"): the write-offs with the copy's title and the reader's name, in
// code order; a filter on the copy code or else the reader code, each box with its picker; the
// editor for adding and editing; the delete undoes the write-off: the copy gets its state back
// ("外借" with an open loan, else empty) and every write-off row of its code goes, in one
// transaction.

#include "uMDIBaseData.h"

class QLabel;
class QLineEdit;
class QToolButton;
struct TRejectDesc;

class TFrmRejectData : public TMDIBaseData {
    Q_OBJECT
public:
    void InitForm() override;
    bool CanDelete() override;
    void BeforeDelete() override;
    // The filter (also Enter in either box).
    void SbtFindClick();
    void SbtBookClick();
    void SbtReaderClick();
    // Opens the list on the rows meeting `condition` (empty: every row).
    void OpenList(const TSqlCondition& condition);

    QLineEdit* EditBook;
    QToolButton* SbtBook;
    QLineEdit* EditReader;
    QToolButton* SbtReader;
    QToolButton* SbtFind;

protected:
    TFrmRejectData(const TRejectDesc& desc, QWidget* parent);
    // The copy picker of the kind; the chosen code, or empty.
    virtual QString PickCopy() = 0;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

    const TRejectDesc& m_desc;
};

class TFrmBookRejectData : public TFrmRejectData {
    Q_OBJECT
public:
    explicit TFrmBookRejectData(QWidget* parent = nullptr);
    void BtAddClick() override;
    void BtEditClick() override;

protected:
    QString PickCopy() override;
};

class TFrmMagzRejectData : public TFrmRejectData {
    Q_OBJECT
public:
    explicit TFrmMagzRejectData(QWidget* parent = nullptr);
    void BtAddClick() override;
    void BtEditClick() override;

protected:
    QString PickCopy() override;
};
