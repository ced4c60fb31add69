/*
 * Builds the database for the structure tests and the stock-bill structure they use. RctSchema's
 * create callable makes four tables, choosing blob and Boolean column types by engine, and seeds
 * item and item-name rows. Its kinds callable names the few columns whose kind matters and leaves
 * the rest Unknown. FillStockBillStructure fills a TVXRctStr with the bill's master SQL, one
 * section per column and one find section. RctDbTest::SetUp points the module's connections at the
 * test database and the global dmDatabase at the module, then stores that structure under
 * kStockBillCode; TearDown clears the global before the base teardown.
 */
#include "RctFixture.h"

using namespace Qt::StringLiterals;

TTestSchema RctSchema()
{
    TTestSchema s;
    s.create = [](TDbConnection& db) {
        // PostgreSQL gets bytea and boolean; the other engine gets BLOB and INTEGER in their
        // place.
        const bool pg = db.engine() == TDbEngine::PostgreSQL;
        const QString blob = pg ? u"bytea"_s : u"BLOB"_s;
        const QString boolean = pg ? u"boolean"_s : u"INTEGER"_s;
        db.execDirect(u"create table tRctStr (RctCode varchar(20) primary key, RctName varchar(40), RctData "_s + blob + u")"_s);
        db.execDirect(u"create table tMaterial (ItemCode varchar(30) primary key, ItemName varchar(60), Model varchar(30), "
                      "PartsCode varchar(30), LevelCode varchar(30), PY varchar(60), WB varchar(60), WBH varchar(60))"_s);
        db.execDirect(u"create table tMaterialName (ItemName varchar(60) primary key, PY varchar(60), WB varchar(60), "
                      "WBH varchar(60), OrderID integer)"_s);
        db.execDirect(u"create table tStockBill (BillNo varchar(20) not null, ItemIndex integer not null, "
                      "ItemCode varchar(30), ItemName varchar(60), Model varchar(30), PY varchar(60), Qty integer, "
                      "Price numeric(14,4), InDate date, Checked "_s + boolean +
                      u", Remark varchar(60), primary key (BillNo, ItemIndex))"_s);
        const struct {
            const char16_t *code, *name, *model;
        } items[] = {
            {u"A001", u"螺丝", u"M6"}, {u"A002", u"螺母", u"M8"}, {u"O1", u"O'Hara", u""},
            {u"P50", u"50%", u""},     {u"P500", u"500", u""},
        };
        for (const auto& i : items)
            db.exec(u"insert into tMaterial (ItemCode, ItemName, Model) values (?, ?, ?)"_s,
                    {QString::fromUtf16(i.code), QString::fromUtf16(i.name), QString::fromUtf16(i.model)});
        // One statement inserts both rows, each with OrderID 2.
        db.exec(u"insert into tMaterialName (ItemName, PY, OrderID) values (?, ?, 2), (?, ?, 2)"_s,
                {u"螺丝"_s, u"LS"_s, u"螺母"_s, u"LM"_s});
    };
    s.kinds = [](const QString& table, const QString& column) {
        // The matches ignore letter case, so PRICE in TSTOCKBILL is also Money.
        if (table.compare(u"tStockBill"_s, Qt::CaseInsensitive) == 0) {
            if (column.compare(u"Price"_s, Qt::CaseInsensitive) == 0)
                return TColumnKind::Money;
            if (column.compare(u"InDate"_s, Qt::CaseInsensitive) == 0)
                return TColumnKind::Date;
            if (column.compare(u"Checked"_s, Qt::CaseInsensitive) == 0)
                return TColumnKind::Bool;
        }
        if (table.compare(u"tRctStr"_s, Qt::CaseInsensitive) == 0 && column.compare(u"RctData"_s, Qt::CaseInsensitive) == 0)
            return TColumnKind::Blob;
        // Every other column, in every table, is Unknown.
        return TColumnKind::Unknown;
    };
    return s;
}

void FillStockBillStructure(TVXRctStr& t)
{
    t.ClearStructure();
    t.MstTableName = u"tStockBill"_s;
    t.SQLMstSQL = u"select BillNo, ItemIndex, ItemCode, ItemName, Model, PY, Qty, Price, InDate, Checked, Remark "
                  "from tStockBill"_s;
    t.SetMstSQL(t.SQLMstSQL);
    const struct {
        const char16_t *field, *caption, *table, *lookupKey, *action, *defaultValue;
        // Only BillNo and ItemCode are given CanNull false.
        bool canNull;
    } sections[] = {
        {u"BillNo", u"单号", u"", u"", u"", u"", false},
        {u"ItemIndex", u"序号", u"", u"", u"", u"", true},
        {u"ItemCode", u"编号", u"tMaterial[ItemCode]", u"", u"BMaterial", u"", false},
        {u"ItemName", u"名称", u"tMaterialName[ItemName]", u"ItemCode[ItemName]", u"", u"", true},
        {u"Model", u"车型", u"", u"ItemCode[Model]", u"", u"", true},
        {u"PY", u"拼音", u"", u"ItemName[PY]", u"", u"", true},
        {u"Qty", u"数量", u"", u"", u"", u"", true},
        {u"Price", u"单价", u"", u"", u"", u"", true},
        {u"InDate", u"日期", u"", u"", u"BGetDate", u"", true},
        {u"Checked", u"审核", u"", u"", u"", u"", true},
        {u"Remark", u"备注", u"", u"", u"", u"", true},
    };
    for (const auto& d : sections) {
        // Add returns the new section, which is then filled field by field from the row.
        TMstSection* s = t.MstSections().Add();
        s->FieldName = QString::fromUtf16(d.field);
        s->CFieldName = QString::fromUtf16(d.caption);
        s->TableName = QString::fromUtf16(d.table);
        s->LookupKey = QString::fromUtf16(d.lookupKey);
        s->ActionType = QString::fromUtf16(d.action);
        s->DefaultValue = QString::fromUtf16(d.defaultValue);
        s->CanNull = d.canNull;
    }
    // A single find section, on BillNo, with the 等于 operator and the Varchar type.
    TFindsection* f = t.FindSections().Add();
    f->FieldName = u"BillNo"_s;
    f->CFieldName = u"单号"_s;
    f->TableName = u"tStockBill"_s;
    f->OperateChar = u"等于"_s;
    f->FieldType = u"Varchar"_s;
}

void RctDbTest::SetUp()
{
    EngineDbTest::SetUp();
    // Stops when the base class skipped this engine or failed.
    if (IsSkipped() || HasFatalFailure())
        return;
    module.SysDBConnection = &db();
    // Both connections are the same test database, and they are set before AttachQueries runs.
    module.BusinessConnection = &db();
    module.AttachQueries();
    // The global stays set for the whole test; TearDown resets it to null before the base class
    // tears the database down.
    dmDatabase = &module;
    TVXRctStr t;
    FillStockBillStructure(t);
    // Each test starts with the stock-bill structure already stored.
    StoreStructure(t, kStockBillCode);
}

void RctDbTest::TearDown()
{
    dmDatabase = nullptr;
    EngineDbTest::TearDown();
}

void RctDbTest::StoreStructure(TVXRctStr& t, const QString& code)
{
    // The row is inserted only when it is missing, with the code as its name, so storing the same
    // code twice leaves one row. RctCode is the primary key, so a second insert would fail.
    if (db().scalar(u"select count(*) from tRctStr where RctCode=?"_s, {code}).toInt() == 0)
        db().exec(u"insert into tRctStr (RctCode, RctName) values (?, ?)"_s, {code, code});
    t.SaveStructure(code);
}

int RctDbTest::Count(const QString& table)
{
    // Counts the table's rows; table is pasted into the SQL as given.
    return db().scalar(u"select count(*) from "_s + table).toInt();
}
