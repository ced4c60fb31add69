#pragma once

// The condition dialogs of the order lists (TFrmBookShortCond, TFrmMagzOrderCond): the boxes of
// each kind, each used when filled, all of them holding; the class contains the text when it is
// the only or first term and equals it after another one.

#include "uBaseCond.h"

#include <QHash>

class QComboBox;
class QLineEdit;
class QToolButton;
struct TOrderDesc;
struct TOrderTerms;

class TFrmOrderCond : public TFrmBaseCond {
    Q_OBJECT
public:
    void InitForm() override;
    TOrderTerms Terms() const;
    void SbtSortClick();

    // The box of a term by its column ("Code", "Name", "Sortcode", "Writer" ...); null when the
    // kind has none.
    QWidget* Box(const QString& column) const { return m_boxes.value(column); }

    QLineEdit* EditCode;
    QLineEdit* EditSort;
    QToolButton* SbtSort;

protected:
    TFrmOrderCond(const TOrderDesc& desc, QWidget* parent);
    bool BuildCondition() override;
    bool FormEventFilter(QObject* watched, QEvent* event) override;

private:
    QString text(const char* column) const;

    const TOrderDesc& m_desc;
    QHash<QString, QWidget*> m_boxes;
};

class TFrmBookShortCond : public TFrmOrderCond {
    Q_OBJECT
public:
    explicit TFrmBookShortCond(QWidget* parent = nullptr);
};

class TFrmMagzOrderCond : public TFrmOrderCond {
    Q_OBJECT
public:
    explicit TFrmMagzOrderCond(QWidget* parent = nullptr);
};
