#pragma once

// The write-off lists of books and periodicals (TFrmBookRejectData "图书报废",
// TFrmMagzRejectData "期刊报废"): the write-offs with the copy's title and the reader's name, in
// code order; a filter on the copy code or else the reader code, each box with its picker; the
// editor for adding and editing; the delete undoes the write-off: the copy gets its state back
// ("外借" with an open loan, else empty) and every write-off row of its code goes, in one
// transaction. One list serves both kinds; the kind's descriptor, its editor and its copy picker
// are what differ.

#include "uCodeListData.h"

class QLabel;
class QLineEdit;
class QToolButton;
struct TRejectDesc;

class TFrmRejectData : public TFrmCodeListData {
    Q_OBJECT
public:
    // The filter (also Enter in either box).
    void SbtFindClick();
    void SbtBookClick();
    void SbtReaderClick();

    QLineEdit* EditBook;
    QToolButton* SbtBook;
    QLineEdit* EditReader;
    QToolButton* SbtReader;
    QToolButton* SbtFind;

protected:
    // The kind's copy picker, opened on `preset`: the chosen code, or empty.
    using TCopyPicker = QString (*)(QWidget* parent, const QString& preset);
    TFrmRejectData(const TRejectDesc& desc, const QString& reportFile, TEditDialog edit, TCopyPicker pickCopy,
                   QWidget* parent);
    bool FormEventFilter(QObject* watched, QEvent* event) override;
    TListDelete ListDelete() const override;

    const TRejectDesc& m_desc;
    TCopyPicker m_pickCopy;
};

class TFrmBookRejectData : public TFrmRejectData {
    Q_OBJECT
public:
    explicit TFrmBookRejectData(QWidget* parent = nullptr);
};

class TFrmMagzRejectData : public TFrmRejectData {
    Q_OBJECT
public:
    explicit TFrmMagzRejectData(QWidget* parent = nullptr);
};
