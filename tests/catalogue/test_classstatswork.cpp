// The statistics by class against a plain count over the same rows, on both engines and for both
// item kinds, after each piece of a library's work: loans, renewals, reservations and returns at
// the desk, a loan deleted, a reader deleted with his loans, an item reclassified, written off,
// its price changed, copies deleted, the clearing of returned loans, an import (and its
// overwrite) and a MARC import put into the catalogue. Every period (a day, a month, 30 days
// across a month's end, whole months, a year, five years, none) and every level (the top, a
// chosen class, a class without children) is compared, books and periodicals both.

#include "../circulation/DeskFixture.h"
#include "../import/ImportFixture.h"
#include "MarcRecords.h"
#include "uCatalogueRules.h"
#include "uClassStats.h"
#include "uClassTable.h"
#include "uClearRules.h"
#include "uImportRules.h"
#include "uMarcImport.h"
#include "uReaderRules.h"
#include "uRejectRules.h"
#include "uSheetReader.h"
#include "uVxMemTable.h"

#include <QTemporaryDir>

#include <cmath>

namespace {

struct TPeriod {
    const char* what;
    QDate from, to;
};

// The classes: A (0001) with A1 (A11 below it) and A2, B (0002), and C (0003) whose child has
// the number A1 again (its items count under A's A1, the smaller key).
const char* const kClasses[][4] = {
    {"0001", "A", "马列主义", "00"},       {"0002", "B", "哲学", "00"},           {"0003", "C", "社会科学", "00"},
    {"00010001", "A1", "马克思著作", "0001"}, {"00010002", "A2", "列宁著作", "0001"}, {"000100010001", "A11", "选集", "00010001"},
    {"00030001", "A1", "重号类目", "0003"},
};

class ClassStatsWorkTest : public DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("DELETE FROM Type"));
        for (const auto& c : kClasses)
            db().exec(QStringLiteral("INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES (?, ?, ?, ?)"),
                      {QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), QString::fromUtf8(c[2]), QString::fromUtf8(c[3])});
        reader(QStringLiteral("R3"), QStringLiteral("王五"), QStringLiteral("教师"));
        // Copies of each kind in every class, one of a number no class has, one in a number
        // given in other letters.
        db().exec(QStringLiteral("DELETE FROM %1").arg(items()));
        for (const char* table : {"Bookinfo", "Magzinfo"}) {
            const QString t = QString::fromLatin1(table);
            const struct {
                const char* code;
                const char* sortCode;
                double price;
            } copies[] = {{"B1", "A11", 20}, {"B2", "A2", 20},  {"B3", "B", 20.05},  {"B4", "a1", 15.5},
                          {"B5", "C", 0.0001}, {"B6", "ZZ", 99}, {"B7", "A2", 1234.5678}};
            for (const auto& c : copies)
                db().exec(QStringLiteral("INSERT INTO %1 (Code, Name, SortCode, BookPrice) VALUES (?, '书', ?, ?)").arg(t),
                          {QString::fromLatin1(c.code), QString::fromLatin1(c.sortCode), c.price});
            // Loans of six years as desks left them: returned ten days after, a few a month, of
            // every copy, of a copy that is gone, and reservations.
            int n = 0;
            for (QDate d = kToday.addYears(-6); d < kToday.addDays(-12); d = d.addDays(11 + n % 7), ++n) {
                // Reservations of one copy by one reader, so the desk's work below meets none.
                const bool reserved = n % 13 == 5;
                const QString code = reserved ? QStringLiteral("B6") : n % 9 == 8 ? QStringLiteral("GONE") : QStringLiteral("B%1").arg(1 + n % 7);
                db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ReturnDate) VALUES (?, ?, ?, ?, ?)")
                              .arg(t == u"Bookinfo" ? QStringLiteral("Borrowinfo") : QStringLiteral("Borrowinfo1")),
                          {code, reserved ? QStringLiteral("R3") : QStringLiteral("R%1").arg(1 + n % 3),
                           reserved ? LoanState::Reserved : LoanState::Returned, d, reserved ? QVariant() : DateValue(d.addDays(10))});
            }
            // And on the days where the periods below begin and end, the days beside them and the first
            // days of their first whole months.
            const QDate edges[] = {QDate(2025, 1, 30), QDate(2025, 1, 31), QDate(2025, 3, 1),   QDate(2025, 3, 2),
                                   QDate(2026, 5, 16), QDate(2026, 5, 17), QDate(2026, 5, 31),  QDate(2026, 6, 1),
                                   QDate(2023, 12, 31), QDate(2024, 1, 1), QDate(2024, 12, 31), QDate(2025, 1, 1),
                                   QDate(2025, 6, 15), QDate(2025, 6, 16), QDate(2021, 6, 15),  QDate(2021, 6, 16),
                                   QDate(2022, 3, 1),  QDate(2025, 2, 1),  QDate(2025, 7, 1),   QDate(2021, 7, 1),
                                   QDate(2026, 4, 1),  QDate(2026, 4, 2),  QDate(2026, 4, 30),  QDate(2026, 5, 30),
                                   kToday};
            for (const QDate& d : edges)
                db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ReturnDate) VALUES (?, 'R2', ?, ?, ?)")
                              .arg(t == u"Bookinfo" ? QStringLiteral("Borrowinfo") : QStringLiteral("Borrowinfo1")),
                          {QStringLiteral("B%1").arg(1 + (++n) % 7), LoanState::Returned, d, DateValue(d)});
        }
    }

    // Each row of a statistic, "Sortcode n n ...", amounts in ten-thousandths.
    QStringList rows(const TClassStatement& s, int counts)
    {
        QStringList out;
        for (auto q = db().exec(s.sql, s.values); q.next();) {
            QString row = q.value(0).toString();
            for (int c = 2; c < 2 + counts; ++c)
                row += u' ' + QString::number(std::llround(q.value(c).toDouble() * (c == 3 && counts == 2 ? 10000 : 1)));
            out << row;
        }
        return out;
    }

    // The children of the class `parentKey` (sKey, SortCode), in key order.
    QList<std::pair<QString, QString>> children(const QString& parentKey)
    {
        QList<std::pair<QString, QString>> out;
        for (auto q = db().exec(QStringLiteral("SELECT sKey, SortCode FROM Type WHERE ParentKey = ? ORDER BY sKey"), {parentKey}); q.next();)
            out.append({q.value(0).toString(), q.value(1).toString()});
        return out;
    }

    // The plain counts: each child's rows of the item and loan views, counted and summed.
    QStringList plainHoldings(const TItemKind& k, const QString& parentKey, const QString& state)
    {
        const QString view = k.periodical ? QStringLiteral("QryMagzInfo") : QStringLiteral("QryBookInfo");
        QString where;
        QVariantList stateValues;
        if (state == u"在馆") {
            where = QStringLiteral(" AND (IsOut IS NULL OR (IsOut <> ? AND IsOut <> ?))");
            stateValues << ItemState::OnLoan << ItemState::WrittenOff;
        } else if (!state.isEmpty()) {
            where = QStringLiteral(" AND IsOut = ?");
            stateValues << state;
        }
        QStringList out;
        for (const auto& [key, code] : children(parentKey)) {
            auto q = db().exec(QStringLiteral("SELECT count(*), sum(BookPrice) FROM %1 WHERE %2%3")
                                   .arg(view, db().dialect().like(QStringLiteral("sKey")), where),
                               QVariantList{LikePattern(key, TLikeMode::StartsWith)} + stateValues);
            q.next();
            out << QStringLiteral("%1 %2 %3").arg(code, q.value(0).toString()).arg(std::llround(q.value(1).toDouble() * 10000));
        }
        return out;
    }

    QStringList plainLoans(const TItemKind& k, const QString& parentKey, const QDate& from, const QDate& to)
    {
        const QString view = k.periodical ? QStringLiteral("QryBorrowqSort") : QStringLiteral("QryBorrowSort");
        QStringList out;
        for (const auto& [key, code] : children(parentKey)) {
            auto q = db().exec(QStringLiteral("SELECT count(*), COALESCE(sum(beQty), 0), COALESCE(sum(NotQty), 0) FROM %1 "
                                              "WHERE %2 AND BorrowDate >= %3 AND BorrowDate <= %3")
                                   .arg(view, db().dialect().like(QStringLiteral("sKey")), db().dialect().dateParam()),
                               {LikePattern(key, TLikeMode::StartsWith), DateValue(from), DateValue(to)});
            q.next();
            out << QStringLiteral("%1 %2 %3 %4").arg(code, q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        }
        return out;
    }

    // Every statistic equals its plain count, books and periodicals, every period and level.
    void expectPlain(const char* after)
    {
        SCOPED_TRACE(after);
        const QString levels[] = {TClassTable::RootKey, TClassStats::ClassKey(db(), QStringLiteral("A")),
                                  TClassStats::ClassKey(db(), QStringLiteral("A11")), TClassStats::ClassKey(db(), QStringLiteral("C"))};
        const TPeriod periods[] = {
            {"a day", kToday, kToday},
            {"a day long ago", QDate(2022, 3, 1), QDate(2022, 3, 1)},
            {"the month so far", QDate(2026, 6, 1), kToday},
            {"30 days across a month's end", kToday.addDays(-29), kToday},
            {"a whole month", QDate(2026, 5, 1), QDate(2026, 5, 31)},
            {"whole months", QDate(2024, 1, 1), QDate(2024, 12, 31)},
            {"a month's last day to the next's first", QDate(2025, 1, 31), QDate(2025, 3, 1)},
            {"a month's second day to the next's last but one", QDate(2026, 4, 2), QDate(2026, 5, 30)},
            {"a year", kToday.addYears(-1).addDays(1), kToday},
            {"five years", kToday.addYears(-5).addDays(1), kToday},
            {"ten years", kToday.addYears(-10), kToday.addYears(1)},
            {"from after to", kToday, QDate(2026, 6, 1)},
            {"no loans", QDate(2010, 1, 1), QDate(2010, 12, 31)},
        };
        for (const TItemKind* k : {&TItemKind::Book(), &TItemKind::Magazine()}) {
            for (const QString& parent : levels) {
                const std::string level = (k->periodical ? "periodicals below " : "books below ") + parent.toStdString();
                for (const char* state : {"", "在馆", "外借", "报废"}) {
                    const QString s = QString::fromUtf8(state);
                    EXPECT_EQ(rows(TClassStats::Holdings(db().dialect(), *k, parent, HoldingStateOfText(s)), 2), plainHoldings(*k, parent, s))
                        << level << ", holdings " << state;
                }
                for (const TPeriod& p : periods)
                    EXPECT_EQ(rows(TClassStats::Borrowing(db().dialect(), *k, parent, p.from, p.to), 3), plainLoans(*k, parent, p.from, p.to))
                        << level << ", loans of " << p.what;
            }
        }
        // The class without children lists nothing; the top lists every class.
        EXPECT_TRUE(children(levels[2]).isEmpty());
        EXPECT_EQ(children(TClassTable::RootKey).size(), 3);
    }

    TCatalogueDesc const& desc() const { return periodical() ? TCatalogueDesc::Magz() : TCatalogueDesc::Books(); }
    TRejectDesc const& rejectDesc() const { return periodical() ? TRejectDesc::Magz() : TRejectDesc::Books(); }

    QTemporaryDir dir;
};

TEST_P(ClassStatsWorkTest, StatisticsEqualAPlainCountAfterEachPieceOfWork)
{
    expectPlain("the library as made");

    // The desk: loans to two readers, one of them reserving a copy the other has.
    ASSERT_TRUE(load(QStringLiteral("R1")));
    ASSERT_EQ(scan(QStringLiteral("B4")), TScanResult::Added) << lastSaid().toStdString();
    ASSERT_EQ(scan(QStringLiteral("B2")), TScanResult::Added);
    ASSERT_TRUE(save());
    ASSERT_TRUE(load(QStringLiteral("R2")));
    ASSERT_EQ(scan(QStringLiteral("B1")), TScanResult::Added);
    answers = {true};
    ASSERT_EQ(scan(QStringLiteral("B2")), TScanResult::Added);
    ASSERT_TRUE(save());
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE State = '预约' AND Rcode = 'R2'").arg(loans())), 1);
    expectPlain("loans and a reservation");

    if (kind().canRenew) {
        desk->setMode(TDeskMode::Renew);
        ASSERT_TRUE(load(QStringLiteral("R1")));
        ASSERT_EQ(scan(QStringLiteral("B4")), TScanResult::Added);
        ASSERT_TRUE(save());
        expectPlain("a renewal");
    }

    desk->setMode(TDeskMode::Return);
    ASSERT_EQ(scan(QStringLiteral("B2")), TScanResult::Added);
    ASSERT_TRUE(save());
    expectPlain("a return");

    db().exec(QStringLiteral("DELETE FROM %1 WHERE Id = (SELECT MIN(Id) FROM %1 WHERE State = '已还')").arg(loans()));
    expectPlain("a loan deleted");

    {
        TTransaction tx(db());
        TReaderRules::DeleteLoans(db(), QStringLiteral("R3"));
        db().exec(QStringLiteral("DELETE FROM Readerinfo WHERE Code = 'R3'"));
        tx.commit();
    }
    expectPlain("a reader deleted with his loans");

    db().exec(QStringLiteral("UPDATE %1 SET SortCode = 'B' WHERE Code = 'B4'").arg(items()));   // on loan
    db().exec(QStringLiteral("UPDATE %1 SET SortCode = 'A2' WHERE Code = 'B6'").arg(items()));
    expectPlain("items reclassified, one into the tree");

    TRejectRules::MarkWrittenOff(db(), rejectDesc(), QStringLiteral("B3"));
    expectPlain("a copy written off");

    db().exec(QStringLiteral("UPDATE %1 SET BookPrice = 33.3333 WHERE Code = 'B1'").arg(items()));
    db().exec(QStringLiteral("UPDATE %1 SET BookPrice = NULL WHERE Code = 'B7'").arg(items()));
    expectPlain("prices changed");

    EXPECT_EQ(TCatalogueRules::DeleteRows(db(), desc(), TSqlCondition(QStringLiteral("Code IN (?, ?)"), {QStringLiteral("B5"), QStringLiteral("B7")})), 2);
    expectPlain("copies deleted");

    ClearData(db(), TClearScope::Period, QDate(2023, 1, 1), QDate(2024, 6, 30));
    expectPlain("returned loans cleared");

    // An import, then again with overwrite: new copies, then other classes and prices for them.
    const QString sheet = dir.filePath(QStringLiteral("items.xlsx"));
    const QList<TImportMapRow> map{{QStringLiteral("Code"), QStringLiteral("条码"), {}, QStringLiteral("条码"), {}},
                                   {QStringLiteral("SortCode"), QStringLiteral("分类"), {}, QStringLiteral("分类"), {}},
                                   {QStringLiteral("BookPrice"), QStringLiteral("价格"), {}, QStringLiteral("价格"), {}}};
    const QString table = periodical() ? QStringLiteral("MagzInfo") : QStringLiteral("BookInfo");
    for (const bool overwrite : {false, true}) {
        WriteXlsx(sheet, {{QStringLiteral("条码"), QStringLiteral("分类"), QStringLiteral("价格")},
                          {QStringLiteral("I1"), overwrite ? QStringLiteral("A2") : QStringLiteral("A11"), overwrite ? 7.0 : 12.25},
                          {QStringLiteral("I2"), QStringLiteral("B"), 30.0},
                          {QStringLiteral("GONE"), QStringLiteral("C"), overwrite ? 1.5 : 2.5}});
        TVxMemTable source;
        ASSERT_EQ(ImportExcelSheet(sheet, 1, 1, 3, 100, &source), QString());
        const TImportResult r = TImportRules(db()).Import(source, map, table, QStringLiteral("Code"), overwrite);
        EXPECT_EQ(r.added + r.overwritten, 3) << r.Summary().toStdString();
        expectPlain(overwrite ? "an import overwriting its copies" : "an import, one copy of loans already there");
    }

    // A MARC record into the pre-catalogue, and from there into the books.
    const QByteArray record = marc::record({{"010", "  " + marc::sf('a', QStringLiteral("7-5053-1234-5")) + marc::sf('d', QStringLiteral("CNY25.80"))},
                                            {"200", "1 " + marc::sf('a', QStringLiteral("马列文选"))},
                                            {"690", "  " + marc::sf('a', QStringLiteral("A1"))}});
    ASSERT_EQ(TMarcImport::ImportBytes(db(), record, kToday).imported, 1);
    const QVariant preId = db().scalar(QStringLiteral("SELECT Id FROM BookinfoPre WHERE Name = '马列文选'"));
    ASSERT_EQ(TCatalogueRules::Transfer(db(), TCatalogueDesc::Books(), preId, QStringLiteral("M9"), false), TCatalogueRules::TTransfer::Done);
    ASSERT_EQ(one(QStringLiteral("SELECT SortCode FROM Bookinfo WHERE Code = 'M9'")).toString(), QStringLiteral("A1"));
    expectPlain("a MARC record catalogued");

    ClearData(db(), TClearScope::Loans, {}, {});
    expectPlain("every loan cleared");
    ClearData(db(), TClearScope::All, {}, {});
    expectPlain("everything cleared");
}

} // namespace

ZERDO_INSTANTIATE_DESKS(ClassStatsWorkTest);
