#pragma once

// The new-part form "新件": the item table's structure "EMaterial" laid out over three vertical
// grids; saving writes the item (and its name's search codes) in one bill save and leaves
// everything typed in place when the database refuses it.

#include "udlgBase.h"

#include <memory>

class TDataSource;
class TField;
class TVXDBVGrid;
class TVXRctStr;
class TVxButton;

class TFrmNewMaterial : public TFrmDlgBase {
    Q_OBJECT
public:
    // `field` (may be null) receives the saved item code; `itemCode` loads an existing item.
    TFrmNewMaterial(TField* field, const QString& itemCode, const QString& itemName, QWidget* parent = nullptr);
    ~TFrmNewMaterial() override;

    TVXRctStr* TblMaterial() const { return m_table.get(); }
    TVXDBVGrid* DBVBase;
    TVXDBVGrid* Base2;
    TVXDBVGrid* dbvPlus;
    TVxButton* BtnNew;
    TVxButton* BtnSave;
    // The character code table the search codes come from (Ime.DCT beside the program).
    QString ImeTableFile;

    // A fresh item.
    void BtnNewClick();
    // True when saved (the form then closes).
    bool BtnSaveClick();

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildRows();
    void writeItemName(const QString& itemName, const QString& py, const QString& wbh, const QString& wb);
    void commitEditors();

    TField* m_field;
    std::unique_ptr<TVXRctStr> m_table;
    std::unique_ptr<TDataSource> m_source;
};

// Modal.
void ShowNewMaterialForm(TField* field, const QString& itemCode, const QString& itemName);
