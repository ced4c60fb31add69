#pragma once

// The quantity dialog of an item line: label edits over the calling grid's record for the
// item's columns, the quantity taking the focus; "确定[F2]" posts the line, any other way out
// cancels what was typed.

#include "udlgBase.h"

#include <QList>

class TVXCustomDBGrid;
class TVxButton;
class tVXDBLabelEdit;

class TFrmAddItemRct : public TFrmDlgBase {
    Q_OBJECT
public:
    explicit TFrmAddItemRct(TVXCustomDBGrid* grid, QWidget* parent = nullptr);

    TVXCustomDBGrid* Grid() const { return m_grid; }
    TVxButton* BtnOk;
    // The edits placed, in order (only the grid's columns have one).
    QList<tVXDBLabelEdit*> Edits;
    tVXDBLabelEdit* EditFor(const QString& fieldName) const;

    // Posts the record and closes.
    void BtnOkClick();

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeEdit(const QString& fieldName, bool disabled, bool withButton);

    TVXCustomDBGrid* m_grid;
    bool m_posted = false;
};

// Only for a grid whose current field is ItemCode; modal.
void ShowAddItemDialog(TVXCustomDBGrid* grid);
