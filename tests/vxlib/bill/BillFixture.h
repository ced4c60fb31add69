/*
 * Builds a three-table schema, seeds four items and one item name, and gives the bill tests a
 * fixture that points the shared module and library settings at the test database before each
 * test. The fixture then installs the bill tools and saves three structures into tRctStr through
 * saveStructure. saveStructure inserts the tRctStr row before TVXRctStr::SaveStructure writes the
 * structure for that code. TearDown undoes the global wiring in the reverse order of SetUp, so
 * stubs and settings from one test do not reach the next. column reads one field across a dataset
 * for checks on what a form lists.
 */
#pragma once

// A settings module over a small business database: the structure table tRctStr with the
// structures the forms read, the item table tMaterial and the item names tMaterialName.
//
// Structures:
//   BMaterial  lists tMaterial (ItemCode 编号, ItemName 名称, Model 车型, PY 拼音); one
//              condition: 名称 包含于 (Varchar)
//   BAll       lists tMaterial without conditions
//   EMaterial  the new-part form: ItemCode and ItemName on DBVBase, Model and PartsCode on
//              Base2, LevelCode on dbvPlus

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "TestEngineDb.h"
#include "uBase.h"
#include "uBillForms.h"
#include "uVXADODB.h"
#include "uVXRctStr.h"
#include "uVXSelect.h"
#include "uVXTools.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

inline TTestSchema BillSchema()
{
    TTestSchema s;
    s.create = [](TDbConnection& db) {
        const bool pg = db.engine() == TDbEngine::PostgreSQL;
        // RctData is BYTEA on PostgreSQL and BLOB on the other engine; kinds below reports it as a
        // blob so the structure data is bound as binary.
        db.execDirect(u"CREATE TABLE tRctStr (RctCode VARCHAR(30) PRIMARY KEY, RctName VARCHAR(60), RctData "_s
                      + (pg ? u"BYTEA"_s : u"BLOB"_s) + u")"_s);
        db.execDirect(u"CREATE TABLE tMaterial (ItemCode VARCHAR(30) PRIMARY KEY, ItemName VARCHAR(60) NOT NULL, "
                      "Model VARCHAR(30), PartsCode VARCHAR(30), LevelCode VARCHAR(30), PY VARCHAR(60), "
                      "WB VARCHAR(60), WBH VARCHAR(60))"_s);
        db.execDirect(u"CREATE TABLE tMaterialName (ItemName VARCHAR(60) PRIMARY KEY, PY VARCHAR(60), "
                      "WB VARCHAR(60), WBH VARCHAR(60), OrderID INTEGER)"_s);
        // Each seed row feeds a matching case: the apostrophe, the "50%" against "500 valve" pair
        // and "O'Hara" against "Ohara" check literal and case-blind matching, and PY holds the
        // codes the search box finds (typing "bf" locates A002 by "BFV").
        const struct {
            const char16_t *code, *name, *model, *py;
        } items[] = {
            {u"A001", u"O'Hara pump", u"X1", u"OHP"},
            {u"A002", u"50% valve", u"X2", u"BFV"},
            {u"A003", u"500 valve", u"X3", u"WBV"},
            {u"A004", u"Ohara hose", u"X1", u"OHH"},
        };
        for (const auto& i : items)
            db.exec(u"INSERT INTO tMaterial (ItemCode, ItemName, Model, PY) VALUES (?, ?, ?, ?)"_s,
                    {QString::fromUtf16(i.code), QString::fromUtf16(i.name), QString::fromUtf16(i.model),
                     QString::fromUtf16(i.py)});
        // The only tMaterialName row: the IME picker test types its PY "b" to get 泵, and a name
        // saved by the new-part form gets OrderID 2, one above this row's 1.
        db.exec(u"INSERT INTO tMaterialName (ItemName, PY, WB, WBH, OrderID) VALUES (?, ?, ?, ?, ?)"_s,
                {u"泵"_s, u"b"_s, u"i"_s, u"h"_s, 1});
    };
    // The table name is ignored; RctData matches in any letter case, and every other column is
    // Unknown.
    s.kinds = [](const QString&, const QString& column) {
        return column.compare(u"RctData"_s, Qt::CaseInsensitive) == 0 ? TColumnKind::Blob : TColumnKind::Unknown;
    };
    return s;
}

// One master section for saveStructure, filled positionally as field, caption, action type,
// control, read-only; by default a row has no action type, sits on no control, is editable and may
// be null.
struct TSectionRow {
    QString field, caption;
    QString actionType = {};
    QString dbControl = {};
    bool readOnly = false;
    bool canNull = true;
};

class BillTest : public EngineDbTest {
protected:
    TTestSchema schema() const override { return BillSchema(); }

    void SetUp() override
    {
        EngineDbTest::SetUp();
        // When the base SetUp skipped the test, nothing else is wired; TearDown still resets each
        // global it touches.
        if (IsSkipped())
            return;
        // Both the system and the business connection are the one test database, and both are set
        // before AttachQueries is called.
        module.SysDBConnection = &db();
        module.BusinessConnection = &db();
        module.AttachQueries();
        dmDatabase = &module;
        libSettings.SysDBConnection = &db();
        libSettings.BusinessConnection = &db();
        SetLibSettings(&libSettings);
        // Window positions go to an ini inside the temporary directory; the selection-window tests
        // read it back through WindowPositionFile.
        SetWindowPositionFile(dir.filePath(u"ConnectSQL.ini"_s));
        InstallBillTools();

        const QString list = u"select ItemCode, ItemName, Model, PY from tMaterial"_s;
        const QList<TSectionRow> listed = {{u"ItemCode"_s, u"编号"_s}, {u"ItemName"_s, u"名称"_s},
                                            {u"Model"_s, u"车型"_s}, {u"PY"_s, u"拼音"_s}};
        // BMaterial and BAll share the query and the four listed columns; only BMaterial gets the
        // 名称 condition, so the BAll selection window opens straight on its list.
        saveStructure(u"BMaterial"_s, list, listed, true);
        saveStructure(u"BAll"_s, list, listed, false);
        // The fourth value names the grid of the new-part form that shows the field, and LevelCode
        // is read-only on dbvPlus; PY, WB and WBH belong to no grid.
        saveStructure(u"EMaterial"_s,
                      u"select ItemCode, ItemName, Model, PartsCode, LevelCode, PY, WB, WBH from tMaterial"_s,
                      {{u"ItemCode"_s, u"编号"_s, {}, u"DBVBase"_s},
                       {u"ItemName"_s, u"名称"_s, {}, u"DBVBase"_s},
                       {u"Model"_s, u"车型"_s, {}, u"Base2"_s},
                       {u"PartsCode"_s, u"零件号"_s, {}, u"Base2"_s},
                       {u"LevelCode"_s, u"级别码"_s, {}, u"dbvPlus"_s, true},
                       {u"PY"_s, u"拼音"_s}, {u"WB"_s, u"五笔"_s}, {u"WBH"_s, u"笔划"_s}},
                      false);
    }
    void TearDown() override
    {
        // Assigning a default TVXTools drops every stub a test installed, such as ShowDatePicker,
        // before the settings and dmDatabase are detached.
        VXTools() = TVXTools();
        SetSelectItemNameHook({});
        SetWindowPositionFile({});
        SetLibSettings(nullptr);
        dmDatabase = nullptr;
        EngineDbTest::TearDown();
    }

    void saveStructure(const QString& code, const QString& sql, const QList<TSectionRow>& sections, bool withCondition)
    {
        // Only the code and the name are inserted here, with RctData left null; SaveStructure then
        // stores the structure under the same code.
        db().exec(u"INSERT INTO tRctStr (RctCode, RctName) VALUES (?, ?)"_s, {code, code});
        TVXRctStr s;
        s.MstTableName = u"tMaterial"_s;
        s.SQLMstSQL = sql;
        for (const TSectionRow& row : sections) {
            TMstSection* m = s.MstSections().Add();
            m->FieldName = row.field;
            m->CFieldName = row.caption;
            m->TableName = u"tMaterial"_s;
            m->ActionType = row.actionType;
            m->DBControl = row.dbControl;
            m->IsReadOnly = row.readOnly;
            m->CanNull = row.canNull;
        }
        if (withCondition) {
            TFindsection* f = s.FindSections().Add();
            f->FieldName = u"ItemName"_s;
            f->CFieldName = u"名称"_s;
            f->TableName = u"tMaterial"_s;
            f->OperateChar = u"包含于"_s;
            f->FieldType = u"Varchar"_s;
        }
        s.SaveStructure(code);
    }

    // The values of a column over every row of a dataset, in its order.
    static QStringList column(TDataSet* ds, const QString& field)
    {
        QStringList values;
        // An inactive dataset gives an empty list. Otherwise the cursor is moved and left at Eof.
        if (!ds->Active())
            return values;
        for (ds->First(); !ds->Eof(); ds->Next())
            values << ds->FieldByName(field)->AsString();
        return values;
    }

    // Holds ConnectSQL.ini and, in the item-form tests, Ime.DCT; the files go away with the
    // fixture.
    QTemporaryDir dir;
    TdmDatabase module;
    TLibSettings libSettings;
    // Records each message box the code under test shows (icon, caption, text) and supplies the
    // answers a test queues in seam.answers.
    TScriptedSeam seam;
};
