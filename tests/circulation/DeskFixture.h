#pragma once

// The desk rules on a throwaway database, on both engines and for both item kinds: two reader
// types (students: two items, one renewal, restricted items refused; teachers), two readers,
// three items, helpers that write loans as another desk would have left them, and the desk's
// calls as its window makes them, noting what the rules decided.

#include "ScriptedSeam.h"
#include "TestDb.h"
#include "uCirculation.h"
#include "uPublic.h"
#include "uSession.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <tuple>

inline const QDate kToday(2026, 6, 15);

using TDeskParam = std::tuple<TDbEngine, bool>;   // engine, periodical

// A fresh library database per test, on the engine and for the item kind of the parameter;
// the session's business date is kToday.
class KindDbFixture : public ::testing::TestWithParam<TDeskParam> {
protected:
    void SetUp() override
    {
        const TDbEngine engine = std::get<0>(GetParam());
        if (engine == TDbEngine::PostgreSQL && !TTestDb::PgAvailable()) {
            if (TTestDb::PgRequired())
                FAIL() << "the PostgreSQL test cluster is required";
            GTEST_SKIP() << "no PostgreSQL test cluster";
        }
        m_db = std::make_unique<TTestDb>(engine, LibrarySchema());
        session.businessDate = kToday;
    }
    void TearDown() override
    {
        // The rules say everything through what they return: no box was shown.
        EXPECT_TRUE(seam.shown.isEmpty()) << seam.lastText().toStdString();
    }

    TDbConnection& db() { return m_db->conn(); }
    TDbEngine engine() const { return std::get<0>(GetParam()); }
    bool periodical() const { return std::get<1>(GetParam()); }
    const TItemKind& kind() const { return periodical() ? TItemKind::Magazine() : TItemKind::Book(); }
    QString loans() const { return kind().loanTable; }
    QString items() const { return kind().itemTable; }

    std::unique_ptr<TTestDb> m_db;
    // The session the rules work on.
    TSession session;
    TScriptedSeam seam;
};

class DeskFixture : public KindDbFixture {
protected:
    void SetUp() override
    {
        KindDbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        session.operatorName = QStringLiteral("操作员甲");
        session.params.fineEnabled = true;
        session.params.bookFinePerDay = TMoney::fromUnits(1000);   // 0.10
        session.params.magzFinePerDay = TMoney::fromUnits(2000);   // 0.20
        desk = std::make_unique<TDeskRules>(db(), kind(), session);

        // Students: 2 items, 30 days (periodicals 7), one renewal, restricted items refused.
        readerType(QStringLiteral("学生"), 2, 30, 1, true);
        readerType(QStringLiteral("教师"), 10, 60, 0, false);
        reader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("学生"));
        reader(QStringLiteral("R2"), QStringLiteral("李四"), QStringLiteral("教师"));
        item(QStringLiteral("B1"), QStringLiteral("数据库原理"), QStringLiteral("9787302154358"));
        item(QStringLiteral("B2"), QStringLiteral("高等数学"), QStringLiteral("9787040396638"));
        item(QStringLiteral("B3"), QStringLiteral("高等数学"), QStringLiteral("9787040396638"));
    }

    int dueDays(const QString& type) const
    {
        if (type == u"学生")
            return periodical() ? 7 : 30;
        return 60;
    }

    void readerType(const QString& code, int ce, int days, int renew, bool limited)
    {
        db().exec(QStringLiteral("INSERT INTO ReaderType (Code, CeQty, LimitDay, RenewTime, IsLimit, CeQty1, LimitDay1, IsLimit1) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {code, ce, days, renew, limited, ce, days == 30 ? 7 : days, limited});
    }
    void reader(const QString& code, const QString& name, const QString& type, bool stopped = false)
    {
        db().exec(QStringLiteral("INSERT INTO Readerinfo (Code, Name, SortCode, Isstop) VALUES (?, ?, ?, ?)"),
                  {code, name, type, stopped});
    }
    void item(const QString& code, const QString& name, const QString& isbn = {}, const QString& isLimit = {},
              const QString& isOut = {})
    {
        db().exec(QStringLiteral("INSERT INTO %1 (Code, Name, BookIsbn, IsLimit, IsOut, BookPrice) VALUES (?, ?, ?, ?, ?, 20)").arg(items()),
                  {code, name, isbn, isLimit, isOut});
    }
    // A loan as another desk left it: the item and the reader's counter follow an open loan.
    void loan(const QString& code, const QString& rcode, const QString& state, const QDate& borrowed, const QDate& due = {},
              int renewTimes = 0, const QString& fund = QStringLiteral("0"), bool paid = false)
    {
        db().exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate, ReturnDate, RenewTimes, ExceedFund, IsPay) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(loans()),
                  {code, rcode, state, borrowed, DateValue(due), renewTimes, fund, paid});
        if (state == LoanState::Open) {
            db().exec(QStringLiteral("UPDATE %1 SET IsOut = '外借' WHERE Code = ?").arg(items()), {code});
            db().exec(QStringLiteral("UPDATE Readerinfo SET %1 = %1 + 1 WHERE Code = ?").arg(kind().onLoanColumn), {rcode});
        }
    }
    QVariant one(const QString& sql, const QVariantList& v = {}) { return db().scalar(sql, v); }
    int count(const QString& sql, const QVariantList& v = {}) { return one(sql, v).toInt(); }
    QStringList states() const
    {
        QStringList s;
        for (const TWorkLine& l : desk->lines())
            s << l.code + u':' + l.state;
        return s;
    }

    // ---- The desk's calls as its window makes them ------------------------------------------
    // Every decision the rules came back with, in order, and their texts.
    QList<TDecision> decisions;
    QStringList said;
    // The librarian's answers to the questions of the next scans, in order: true for Yes (OK).
    // When they run out a question gets Yes, what Enter answers.
    std::deque<bool> answers;

    QString lastSaid() const { return said.isEmpty() ? QString() : said.last(); }
    void clearSaid()
    {
        decisions.clear();
        said.clear();
    }
    void note(const TDecision& d)
    {
        if (d.isNone())
            return;
        decisions << d;
        said << d.text;
    }
    bool load(const QString& code, TDeskRules* rules = nullptr)
    {
        const TOutcome o = (rules ? *rules : *desk).loadReader(code);
        note(o.decision);
        return o.done;
    }
    // A scan: a question takes the next answer, and one that allows the scan to go on calls it
    // again with the item and what the answers allowed.
    TScanResult scan(const QString& text, TDeskRules* rules = nullptr)
    {
        return (rules ? *rules : *desk).scan(text, [this](const TDecision& d) -> unsigned {
            note(d);
            if (!d.is(TDecision::Question))
                return 0;
            bool yes = true;
            if (!answers.empty()) {
                yes = answers.front();
                answers.pop_front();
            }
            return yes ? d.onYes : d.onNo;
        });
    }
    TScanResult activate(int index)
    {
        const TScanStep step = desk->activateLine(index);
        note(step.decision);
        return step.result;
    }
    bool save(TDeskRules* rules = nullptr)
    {
        const TOutcome o = (rules ? *rules : *desk).save();
        note(o.decision);
        return o.done;
    }

    std::unique_ptr<TDeskRules> desk;
};

inline std::string DeskParamName(const ::testing::TestParamInfo<TDeskParam>& info)
{
    return std::string(std::get<0>(info.param) == TDbEngine::SQLite ? "SQLite" : "PostgreSQL") +
           (std::get<1>(info.param) ? "_Periodical" : "_Book");
}

#define ZERDO_INSTANTIATE_DESKS(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Desks, Suite,                                                            \
                             ::testing::Combine(::testing::Values(TDbEngine::SQLite, TDbEngine::PostgreSQL), \
                                                ::testing::Bool()),                                    \
                             DeskParamName)
