// The copy of an old database: the conversion of its typed texts, the tables each ending skips,
// names in any case, passwords hashed, missing rights granted, rows the schema refuses listed,
// and a failure half-way that changes nothing. The old database is a source of ours holding the
// same typed texts the Jet reader gives; a Jet file named by ZERDO_JET_FILE is read when given.

#include "GuiScript.h"
#include "StartDayFixture.h"
#include "uOldDatabase.h"
#include "uParameter.h"
#include "uSysParams.h"
#include "uUpData.h"
#include "LookShots.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
// A null pointer gives a default-built cell, which the conversion cases below use as the old
// database's null; any text, even an empty one, gives a cell with first member false holding those
// bytes.
TOldCell cell(const char* text)
{
    return text ? TOldCell{false, QByteArray(text)} : TOldCell{};
}

// An old database held in memory: tables of typed texts.
class TFixtureOldDatabase : public TOldDatabase {
public:
    // One old table as its rows are read back; setting unreadable makes OpenTable give no reader
    // for it, which is how a failure part-way through the upgrade is staged.
    struct Table {
        QString name;
        QList<TOldColumn> columns;
        QList<QList<TOldCell>> rows;
        bool unreadable = false;
    };
    QList<Table> tables;

    // The reference returned is only good until the next append, which may move the list's
    // storage, so the setup fills each table's rows before adding the next one.
    Table& add(const QString& name, QList<TOldColumn> columns)
    {
        tables.append({name, std::move(columns), {}, false});
        return tables.last();
    }
    // Names come back in the order the tables were added, so tables[2] is always the third added.
    QStringList TableNames() const override
    {
        QStringList n;
        for (const Table& t : tables)
            n << t.name;
        return n;
    }
    // The name must match exactly, case included; an unknown or unreadable table gives nullptr.
    // The reader keeps a reference to the Table, so this database must outlive any reader it hands
    // out.
    std::unique_ptr<TOldTable> OpenTable(const QString& name) override
    {
        for (const Table& t : tables)
            if (t.name == name && !t.unreadable)
                return std::make_unique<TReader>(t);
        return nullptr;
    }

private:
    class TReader : public TOldTable {
    public:
        explicit TReader(const Table& t) : m_t(t) {}
        QList<TOldColumn> Columns() const override { return m_t.columns; }
        // Copies the next row and advances the cursor; at the end it returns false and leaves *row
        // as it was.
        bool Next(QList<TOldCell>* row) override
        {
            if (m_next >= m_t.rows.size())
                return false;
            *row = m_t.rows[m_next++];
            return true;
        }

    private:
        const Table& m_t;
        int m_next = 0;
    };
};

using T = TOldColumnType;

// Runs once per engine, through the instantiation at the end; each test starts from the database
// the start-day fixture leaves, plus the rows added here.
class UpgradeTest : public StartDayTest {
protected:
    void SetUp() override
    {
        StartDayTest::SetUp();
        // Nothing more is set up when the base fixture skipped the test or already failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Rows already in the new database: NOW1 shows the books being replaced by the copy, P-NOW
        // shows the publishers kept when that table is skipped.
        db().exec(QStringLiteral("INSERT INTO Bookinfo (Code, Name) VALUES ('NOW1', '现有')"));
        db().exec(QStringLiteral("INSERT INTO BookPub (Code, Isbn) VALUES ('P-NOW', '7-01')"));
        // Table and column names differ in case from the new schema's (BOOKINFO, code, NAME), so a
        // copy depends on matching them in any case.
        auto& books = old.add(QStringLiteral("BOOKINFO"), {{QStringLiteral("ID"), T::LongInteger},
                                                           {QStringLiteral("code"), T::Text},
                                                           {QStringLiteral("NAME"), T::Text},
                                                           {QStringLiteral("BookPrice"), T::Currency},
                                                           {QStringLiteral("RegDate"), T::DateTime},
                                                           {QStringLiteral("OldOnly"), T::Text}});
        // Row 2 repeats B1 as "b1", refused as a repeated key; row 3 has a 101-character name, one
        // over the 100 the schema allows; row 4 gives nulls for price and OldOnly. The old ID 900
        // is not kept.
        books.rows = {{cell("900"), cell("B1"), cell("数据库"), cell("12.3456"), cell("2003-04-05 00:00:00"), cell("x")},
                      {cell("901"), cell("b1"), cell("重复"), cell("1"), cell(nullptr), cell("x")},
                      {cell("902"), cell("B2"), cell(QByteArray(101, 'n').constData()), cell("1"), cell(nullptr), cell("x")},
                      {cell("903"), cell("B3"), cell("三"), cell(nullptr), cell("1999-12-31 13:14:15"), cell(nullptr)}};
        // Only the first "未还" loan of B1 can be held; row 2 is a second open loan. Row 3's IsPay
        // of -1 is the old Yes, and 0.5000 becomes 5000 money units.
        auto& loans = old.add(QStringLiteral("borrowinfo"), {{QStringLiteral("Code"), T::Text},
                                                             {QStringLiteral("Rcode"), T::Text},
                                                             {QStringLiteral("State"), T::Text},
                                                             {QStringLiteral("IsPay"), T::Boolean},
                                                             {QStringLiteral("ExceedFund"), T::Currency}});
        loans.rows = {{cell("B1"), cell("R1"), cell("未还"), cell("0"), cell("0.0000")},
                      {cell("B1"), cell("R2"), cell("未还"), cell("0"), cell("0.0000")},
                      {cell("B3"), cell("R1"), cell("已还"), cell("-1"), cell("0.5000")}};
        // Admin's password is stored hashed and matches in any case; zhang's null password becomes
        // no password.
        auto& users = old.add(QStringLiteral("SYSTEMUSER"), {{QStringLiteral("UseCode"), T::Text},
                                                             {QStringLiteral("UseName"), T::Text},
                                                             {QStringLiteral("Duty"), T::Text},
                                                             {QStringLiteral("Passwords"), T::Text}});
        users.rows = {{cell("Admin"), cell("管理员"), cell("超级用户"), cell("Secret")},
                      {cell("zhang"), cell("张三"), cell("操作员"), cell(nullptr)}};
        auto& rights = old.add(QStringLiteral("UserModule"), {{QStringLiteral("Usecode"), T::Text},
                                                              {QStringLiteral("ModuleId"), T::LongInteger},
                                                              {QStringLiteral("Ifcheck"), T::Boolean}});
        // zhang keeps module 9 unchecked and module 10 checked; with the 35 rights in all he ends
        // with 35 rows, 34 of them checked (33 granted plus module 10).
        rights.rows = {{cell("zhang"), cell("9"), cell("0")}, {cell("zhang"), cell("10"), cell("1")}};
        // P-OLD stays out under the data-upgrade skips but is copied by the parameters page.
        old.add(QStringLiteral("BookPub"), {{QStringLiteral("Code"), T::Text}, {QStringLiteral("Isbn"), T::Text}})
            .rows = {{cell("P-OLD"), cell("7-02")}};
        // These four are skipped by name or because the schema has no such table; the counts taken
        // below prove their rows unchanged.
        old.add(QStringLiteral("Type"), {{QStringLiteral("sKey"), T::Text}}).rows = {{cell("zz")}};
        old.add(QStringLiteral("QryBorrow"), {{QStringLiteral("Code"), T::Text}}).rows = {{cell("q")}};
        old.add(QStringLiteral("TableStructure"), {{QStringLiteral("TableCode"), T::Text}}).rows = {{cell("t")}};
        old.add(QStringLiteral("NotOurs"), {{QStringLiteral("Code"), T::Text}}).rows = {{cell("n")}};
        types = count(QStringLiteral("Type"));
        layouts = count(QStringLiteral("TableStructure"));
    }
    void TearDown() override
    {
        // The opener's lambda captures this, so it is cleared before the fixture and its old
        // database go away.
        SetOldDatabaseOpener({});
        StartDayTest::TearDown();
    }
    int count(const QString& table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    // Codes in order, joined by commas, so one comparison checks both which rows exist and that
    // nothing else does.
    QString codes(const QString& table)
    {
        QStringList out;
        auto q = db().exec(QStringLiteral("SELECT Code FROM %1 ORDER BY Code").arg(table));
        while (q.next())
            out << q.value(0).toString();
        return out.join(u',');
    }
    // Only "old.mdb" opens; any other path gives nullptr, which the window reports as
    // "请设置右边的原账套数据库". Each open gets a copy of the tables as they are at that moment, so later
    // edits to old, as in the parameters part, apply to the next open.
    void installOld()
    {
        SetOldDatabaseOpener([this](const QString& path, QString*) -> std::unique_ptr<TOldDatabase> {
            if (path != u"old.mdb")
                return nullptr;
            auto copy = std::make_unique<TFixtureOldDatabase>();
            copy->tables = old.tables;
            return copy;
        });
    }

    TFixtureOldDatabase old;
    int types = 0;
    int layouts = 0;
};
} // namespace

TEST(OldValues, TheConversionTable)
{
    struct Case {
        const char* what;
        T type;
        TOldCell cell;
        TColumnKind kind;
        std::optional<QVariant> expected;
    };
    // A null QVariant of type QString, which the "null" case expects.
    const QVariant nullText(QMetaType::fromType<QString>());
    const Case cases[] = {
        {"Yes/No -1", T::Boolean, cell("-1"), TColumnKind::Bool, QVariant(true)},
        {"Yes/No 1", T::Boolean, cell("1"), TColumnKind::Bool, QVariant(true)},
        {"Yes/No 0", T::Boolean, cell("0"), TColumnKind::Bool, QVariant(false)},
        {"Yes/No text", T::Text, cell("True"), TColumnKind::Bool, QVariant(true)},
        {"Yes/No into a number", T::Boolean, cell("1"), TColumnKind::Integer, QVariant(-1)},
        {"not a Boolean", T::Text, cell("maybe"), TColumnKind::Bool, std::nullopt},
        {"date and time to its date", T::DateTime, cell("2003-04-05 13:14:15"), TColumnKind::Date, QVariant(QDate(2003, 4, 5))},
        {"date only", T::DateTime, cell("2003-04-05"), TColumnKind::Date, QVariant(QDate(2003, 4, 5))},
        {"not a date", T::Text, cell("yesterday"), TColumnKind::Date, std::nullopt},
        {"a date into text", T::DateTime, cell("2003-04-05 00:00:00"), TColumnKind::Text, QVariant(QStringLiteral("2003-04-05"))},
        {"currency exact", T::Currency, cell("1234567.8912"), TColumnKind::Money, QVariant(QStringLiteral("1234567.8912"))},
        {"currency from a double", T::Double, cell("0.1"), TColumnKind::Money, QVariant(QStringLiteral("0.1000"))},
        {"integer", T::LongInteger, cell("42"), TColumnKind::Integer, QVariant(qlonglong(42))},
        {"integer from a whole double", T::Double, cell("42.0"), TColumnKind::Integer, QVariant(qlonglong(42))},
        {"not an integer", T::Double, cell("4.5"), TColumnKind::Integer, std::nullopt},
        {"double", T::Single, cell("2.5"), TColumnKind::Double, QVariant(2.5)},
        {"GB18030 text decoded by the reader", T::Text, cell("图书馆"), TColumnKind::Text, QVariant(QStringLiteral("图书馆"))},
        {"memo", T::Memo, cell("a\nb"), TColumnKind::Memo, QVariant(QStringLiteral("a\nb"))},
        {"picture as bytes", T::OLE, TOldCell{false, QByteArray("\x00\xff\x10", 3)}, TColumnKind::Blob,
         QVariant(QByteArray("\x00\xff\x10", 3))},
        {"picture into text", T::OLE, TOldCell{false, QByteArray("x")}, TColumnKind::Text, std::nullopt},
        {"null", T::Text, TOldCell{}, TColumnKind::Text, nullText},
        {"empty date", T::DateTime, cell(""), TColumnKind::Date, QVariant(QMetaType::fromType<QDate>())},
    };
    // has_value is asserted first so an expected nullopt is never dereferenced; nullness is
    // compared separately because a null and an empty QString compare equal. Examples: Yes/No 1
    // into an integer gives -1, and 0.1 into money gives "0.1000".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVariant> v = ConvertOldValue(c.type, c.cell, c.kind);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.expected) << v->toString().toStdString();
            EXPECT_EQ(v->isNull(), c.expected->isNull());
        }
    }
}

// Names are matched in any case ("TABLESTRUCTURE", "type") and by prefix ("qrySomething"); bookpub
// is skipped only by the data-upgrade ending.
TEST(OldValues, TheTablesEachEndingSkips)
{
    for (const char* name : {"QryBorrow", "qrySomething", "TABLESTRUCTURE", "ModuleTable", "type", "SchemaInfo"}) {
        EXPECT_TRUE(IsSkippedOldTable(QString::fromLatin1(name), TUpgradeSkips::DataUpgrade)) << name;
        EXPECT_TRUE(IsSkippedOldTable(QString::fromLatin1(name), TUpgradeSkips::Parameters)) << name;
    }
    EXPECT_TRUE(IsSkippedOldTable(QStringLiteral("bookpub"), TUpgradeSkips::DataUpgrade));
    EXPECT_FALSE(IsSkippedOldTable(QStringLiteral("bookpub"), TUpgradeSkips::Parameters));
    EXPECT_FALSE(IsSkippedOldTable(QStringLiteral("Bookinfo"), TUpgradeSkips::DataUpgrade));
}

TEST_P(UpgradeTest, CopiesMatchingTablesAndColumnsInAnyCaseAndListsTheRefusedRows)
{
    // Reads old directly, not through the opener; the report lists refusals in order of table and
    // row.
    const TUpgradeReport r = UpgradeDatabase(db(), old, TUpgradeSkips::DataUpgrade);
    // Books: the repeated key in another case and the over-long name are refused and listed.
    EXPECT_EQ(codes(QStringLiteral("Bookinfo")), QStringLiteral("B1,B3"));
    ASSERT_EQ(r.refused.size(), 3) << r.refused.join(u'\n').toStdString();
    EXPECT_TRUE(r.refused[0].startsWith(QStringLiteral("Bookinfo 第2行"))) << r.refused[0].toStdString();
    EXPECT_TRUE(r.refused[1].startsWith(QStringLiteral("Bookinfo 第3行")));
    EXPECT_TRUE(r.refused[2].startsWith(QStringLiteral("Borrowinfo 第2行")));   // a second open loan of B1
    auto q = db().exec(QStringLiteral("SELECT Id, BookPrice, RegDate FROM Bookinfo WHERE Code = 'B1'"));
    ASSERT_TRUE(q.next());
    // The new database numbers the rows itself rather than taking the old ID.
    EXPECT_NE(q.value(0).toInt(), 900);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 12.3456);
    EXPECT_EQ(TDbConnection::toDate(q.value(2)), QDate(2003, 4, 5));
    auto l = db().exec(QStringLiteral("SELECT IsPay, ExceedFund FROM Borrowinfo WHERE Code = 'B3'"));
    ASSERT_TRUE(l.next());
    EXPECT_TRUE(TDbConnection::toBool(l.value(0)));
    EXPECT_EQ(TMoney::fromVariant(l.value(1)), TMoney::fromUnits(5000));
    // Skipped: publishers (this ending), classes, layouts, saved queries, tables not ours.
    EXPECT_EQ(codes(QStringLiteral("BookPub")), QStringLiteral("P-NOW"));
    EXPECT_EQ(count(QStringLiteral("Type")), types);
    EXPECT_EQ(count(QStringLiteral("TableStructure")), layouts);
    // Of the nine old tables, five are skipped, leaving BOOKINFO, borrowinfo, SYSTEMUSER and
    // UserModule.
    EXPECT_EQ(r.tables, 4);
}

// What the engine refused is told in the program's words (the table, the row, its code), the
// engine's cause after them: a key repeated, a second open loan, a trigger's refusal; and a
// table that cannot be emptied stops the upgrade, the window saying which.
TEST_P(UpgradeTest, WhatTheEngineRefusedIsToldInTheProgramsWordsBeforeItsCause)
{
    // The engine's own text for a repeated key differs between SQLite and the other engine, so the
    // expected cause is picked per engine.
    const bool lite = engine() == TDbEngine::SQLite;
    AddRefusingTrigger(db(), u"Borrowinfo"_s, u"不收此借阅"_s, u"NEW.Code = 'B3'"_s);
    const TUpgradeReport r = UpgradeDatabase(db(), old, TUpgradeSkips::DataUpgrade);
    // The three refusals above plus the B3 loan the trigger now turns away.
    ASSERT_EQ(r.refused.size(), 4) << r.refused.join(u'\n').toStdString();
    const QString keyTwice = lite ? u"UNIQUE constraint failed: Bookinfo.Code"_s
                                  : u"duplicate key value violates unique constraint \"ux_bookinfo_code\""_s;
    EXPECT_EQ(r.refused[0], u"Bookinfo 第2行：编号“b1”未能写入，原因：主键字段不得重复!（%1）"_s.arg(keyTwice));
    EXPECT_EQ(r.refused[1], u"Bookinfo 第3行：“Name”超过 100 个字符"_s);
    const QString openTwice = lite ? u"UNIQUE constraint failed: Borrowinfo.Code"_s
                                   : u"duplicate key value violates unique constraint \"ux_borrowinfo_open\""_s;
    EXPECT_EQ(r.refused[2], u"Borrowinfo 第2行：编号“B1”未能写入，原因：主键字段不得重复!（%1）"_s.arg(openTwice));
    EXPECT_EQ(r.refused[3], u"Borrowinfo 第3行：编号“B3”未能写入，原因：不收此借阅"_s);
    // Both later B1 and B3 loans were refused, so only the first stays.
    EXPECT_EQ(codes(u"Borrowinfo"_s), u"B1"_s);

    // The operators cannot be replaced: nothing is upgraded, and the window says why.
    DropRefusingTrigger(db(), u"Borrowinfo"_s);
    // Bookinfo is reset to NOW1 alone so that any change left by the failed upgrade below would
    // show.
    db().exec(u"DELETE FROM Bookinfo"_s);
    db().exec(u"INSERT INTO Bookinfo (Code, Name) VALUES ('NOW1', '现有')"_s);
    // The trigger refuses deleting operators, so the upgrade cannot empty SystemUser before
    // copying it and must stop as a whole.
    AddRefusingTrigger(db(), u"SystemUser"_s, u"操作员不许清空"_s, {}, u"DELETE"_s);
    installOld();
    TFrmUpData w;
    ShowActive(w);
    w.EdtPath->setText(u"old.mdb"_s);
    seam.clear();
    // The one answer goes to the question "是否要升级。"; the second text is the error.
    seam.answers = {mbOk};
    QTest::mouseClick(w.BtUpgrade, Qt::LeftButton);
    ASSERT_EQ(seam.texts().size(), 2) << seam.texts().join(u'|').toStdString();
    EXPECT_EQ(seam.texts()[1], u"升级表 SystemUser 时出错，数据没有升级。\n原因：操作员不许清空"_s);
    // A failed upgrade leaves the program running and the window open.
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(w.isVisible());
    // The emptied and partly refilled tables are rolled back.
    EXPECT_EQ(codes(u"Bookinfo"_s), u"NOW1"_s);
}

TEST_P(UpgradeTest, OldOperatorsLogInWithTheirPasswordsAndKeepWhatTheyCouldOpen)
{
    // The report is ignored here; only the copied operators and rights matter.
    UpgradeDatabase(db(), old, TUpgradeSkips::DataUpgrade);
    const QString stored = db().scalar(QStringLiteral("SELECT Passwords FROM SystemUser WHERE UseCode = 'Admin'")).toString();
    EXPECT_NE(stored, QStringLiteral("Secret"));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("SECRET"), stored));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("secret"), stored));
    EXPECT_TRUE(IsNoPassword(db().scalar(QStringLiteral("SELECT Passwords FROM SystemUser WHERE UseCode = 'zhang'")).toString()));
    // zhang keeps his two rows; every right without a row is granted, as the old program did.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM UserModule WHERE Usecode = 'zhang'")).toInt(), 35);
    EXPECT_FALSE(TDbConnection::toBool(db().scalar(QStringLiteral("SELECT Ifcheck FROM UserModule WHERE Usecode = 'zhang' AND ModuleId = 9"))));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM UserModule WHERE Usecode = 'zhang' AND Ifcheck = ?"), {true}).toInt(), 34);
    // Admin had no rights rows in the old database, so all 35 are granted.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM UserModule WHERE Usecode = 'Admin' AND Ifcheck = ?"), {true}).toInt(), 35);
}

TEST_P(UpgradeTest, AFailureHalfWayChangesNothing)
{
    // OpenTable now gives nullptr for SYSTEMUSER, after the books and loans are read, and the
    // upgrade throws.
    old.tables[2].unreadable = true;   // SystemUser, after books and loans were copied
    const QString books = codes(QStringLiteral("Bookinfo"));
    EXPECT_THROW(UpgradeDatabase(db(), old, TUpgradeSkips::DataUpgrade), EDbError);
    // Neither the copied books nor the two old operators stay: the whole copy is undone.
    EXPECT_EQ(codes(QStringLiteral("Bookinfo")), books);
    EXPECT_EQ(count(QStringLiteral("SystemUser")), 1);
    EXPECT_EQ(count(QStringLiteral("UserModule")), 35);
}

TEST_P(UpgradeTest, TheUpgradeWindowEndsTheProgramAndTheParametersPageStays)
{
    // The window opens its source through the opener rather than being handed old.
    installOld();
    {
        TFrmUpData w;
        ShowActive(w);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("升级数据"));
        SaveLook(w, QStringLiteral("updata.png"));
        // Cancel to the question, then a file that opens no source.
        seam.answers = {mbCancel};
        QTest::mouseClick(w.BtUpgrade, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("是否要升级。")});
        seam.clear();
        w.EdtPath->setText(QStringLiteral("no.mdb"));
        seam.answers = {mbOk};
        // "no.mdb" is not a path the opener accepts, so no source opens and Bookinfo stays NOW1.
        QTest::mouseClick(w.BtUpgrade, Qt::LeftButton);
        EXPECT_EQ(seam.lastText(), QStringLiteral("请设置右边的原账套数据库"));
        EXPECT_EQ(codes(QStringLiteral("Bookinfo")), QStringLiteral("NOW1"));
        // The picker fills the path; the copy lists its refusals, then ends the program.
        seam.clear();
        seam.fileNames = {QStringLiteral("old.mdb")};
        // F5 opens the file picker, whose answer comes from seam.fileNames.
        QTest::keyClick(w.EdtPath, Qt::Key_F5);
        EXPECT_EQ(w.EdtPath->text(), QStringLiteral("old.mdb"));
        seam.answers = {mbOk};
        QTest::mouseClick(w.BtUpgrade, Qt::LeftButton);
        // The question, the list of refused rows, then the success message.
        ASSERT_EQ(seam.texts().size(), 3);
        EXPECT_TRUE(seam.texts()[1].contains(QStringLiteral("Bookinfo 第2行")));
        EXPECT_EQ(seam.lastText(), QStringLiteral("升级成功,请重新进入系统！"));
        EXPECT_EQ(terminated, 1);
        // The window uses the data-upgrade skips, so the publishers are not replaced.
        EXPECT_EQ(codes(QStringLiteral("BookPub")), QStringLiteral("P-NOW"));
    }
    // The parameters page copies the publishers, says nothing at the end and stays open.
    CreateSystemParameters(db());
    // The old settings row, whose CorpName the page shows after the copy.
    old.add(QStringLiteral("AcctInfo"), {{QStringLiteral("CorpName"), T::Text}, {QStringLiteral("IfFine"), T::Boolean}})
        .rows = {{cell("旧馆"), cell("-1")}};
    // Removing the first two tables twice drops BOOKINFO and borrowinfo, so no refusal is listed.
    old.tables.removeAt(0);   // no refused books this time
    old.tables.removeAt(0);
    TFrmParameter p;
    ShowActive(p);
    p.EdtPath->setText(QStringLiteral("old.mdb"));
    seam.clear();
    seam.answers = {mbOk};
    QTest::mouseClick(p.BitBtn1, Qt::LeftButton);
    // Only the question: the parameters page reports nothing at the end.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("是否要升级。")});
    EXPECT_TRUE(p.isVisible());
    // Still 1 from the window above; the parameters page does not end the program.
    EXPECT_EQ(terminated, 1);
    // The parameters skips copy BookPub, replacing P-NOW with P-OLD.
    EXPECT_EQ(codes(QStringLiteral("BookPub")), QStringLiteral("P-OLD"));
    EXPECT_EQ(p.EditCorpName->text(), QStringLiteral("旧馆"));
}

// Each UpgradeTest runs once per database engine.
ZERDO_INSTANTIATE_ENGINES(UpgradeTest);

// A real Jet file, when one is named: every table reads to its end.
TEST(JetFile, ReadsEveryTableOfTheNamedFile)
{
    const QString path = qEnvironmentVariable("ZERDO_JET_FILE");
    // Runs only when the variable names a file.
    if (path.isEmpty())
        GTEST_SKIP() << "ZERDO_JET_FILE names no Jet file";
    QString error;
    std::unique_ptr<TOldDatabase> jet = OpenJetDatabase(path, &error);
    ASSERT_NE(jet, nullptr) << error.toStdString();
    EXPECT_FALSE(jet->TableNames().isEmpty());
    for (const QString& name : jet->TableNames()) {
        std::unique_ptr<TOldTable> t = jet->OpenTable(name);
        ASSERT_NE(t, nullptr) << name.toStdString();
        QList<TOldCell> row;
        // Every row a real table gives has one cell per column.
        while (t->Next(&row))
            EXPECT_EQ(row.size(), t->Columns().size());
    }
}

TEST(JetFile, AFileThatIsNoJetDatabaseGivesNoSource)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.mdb"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 300 copies of a 14-byte text, 4200 bytes in all, none of them a database.
    f.write(QByteArray("not a database").repeated(300));
    f.close();
    QString error;
    EXPECT_EQ(OpenJetDatabase(path, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    // A file that does not exist gives no source either.
    EXPECT_EQ(OpenJetDatabase(dir.filePath(QStringLiteral("none.mdb")), &error), nullptr);
}
