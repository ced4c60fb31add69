#pragma once

// A business database for the bill framework, made by the test: tRctStr (structures),
// tMaterial and tMaterialName (items), and a bill table tStockBill; and a settings module over
// it. The program itself has none of these.

#include "TestEngineDb.h"
#include "uVXRctStr.h"

// The tables above, with a few items:
//   A001 螺丝 M6, A002 螺母 M8, O1 O'Hara, P50 50%, P500 500 (tMaterial)
//   螺丝 LS, 螺母 LM (tMaterialName)
TTestSchema RctSchema();

// The stock bill's structure: sections BillNo, ItemIndex, ItemCode, ItemName, Model, PY, Qty,
// Price, InDate, Checked, Remark in the order of the master statement's columns.
void FillStockBillStructure(TVXRctStr& t);
inline const QString kStockBillCode = QStringLiteral("BStockBill");

// Base of framework tests: a fresh business database per engine and a settings module on it,
// assigned to dmDatabase for the test's length, with tRctStr holding the stock bill structure.
class RctDbTest : public EngineDbTest {
protected:
    TTestSchema schema() const override { return RctSchema(); }
    void SetUp() override;
    void TearDown() override;
    // Writes the structure under the code (a row is made when there is none).
    void StoreStructure(TVXRctStr& t, const QString& code);
    int Count(const QString& table);

    TdmDatabase module;
};
