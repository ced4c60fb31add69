#pragma once

// A small classification and library for the statistics by class, on the business date
// 2026-06-15:
//   A (0001): A1 (00010001) with A11 (000100010001), A2 (00010002); B (0002); C (0003) whose
//   child 00030001 has the number A1 again.
//   Books: B1 in A11 (10, on the shelf), B2 in A1 (20, lent), B3 in A2 (30.5, written off),
//   B4 in B (5, state empty), B5 in a class number not in the table (100).
//   Periodicals: M1 in B (8), M2 in A2 (2, lent).
//   Book loans: B1 on 06-02 returned and 06-10 out, B2 on 06-12 out, B3 reserved on 06-03,
//   B4 on 2026-05-20 returned, B5 on 06-05 returned. Periodical loan: M1 on 06-01 out.

#include "uDbEngine.h"

#include <QDate>

inline void FillClassStatsLibrary(TDbConnection& db)
{
    db.exec(QStringLiteral("DELETE FROM Type"));
    const char* const classes[][4] = {
        {"0001", "A", "马列主义", "00"},       {"0002", "B", "哲学", "00"},
        {"0003", "C", "社会科学", "00"},       {"00010001", "A1", "马克思著作", "0001"},
        {"00010002", "A2", "列宁著作", "0001"}, {"000100010001", "A11", "选集", "00010001"},
        {"00030001", "A1", "重号类目", "0003"},
    };
    for (const auto& c : classes)
        db.exec(QStringLiteral("INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES (?, ?, ?, ?)"),
                {QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), QString::fromUtf8(c[2]), QString::fromUtf8(c[3])});
    struct Item {
        const char* table;
        const char* code;
        const char* sortCode;
        double price;
        const char* isOut;   // null: none
    };
    const Item items[] = {
        {"Bookinfo", "B1", "A11", 10, nullptr},  {"Bookinfo", "B2", "A1", 20, "外借"}, {"Bookinfo", "B3", "A2", 30.5, "报废"},
        {"Bookinfo", "B4", "B", 5, ""},          {"Bookinfo", "B5", "ZZ", 100, nullptr},
        {"Magzinfo", "M1", "B", 8, nullptr},     {"Magzinfo", "M2", "A2", 2, "外借"},
    };
    for (const Item& i : items)
        db.exec(QStringLiteral("INSERT INTO %1 (Code, Name, SortCode, BookPrice, IsOut) VALUES (?, ?, ?, ?, ?)")
                    .arg(QString::fromLatin1(i.table)),
                {QString::fromLatin1(i.code), QStringLiteral("书名"), QString::fromLatin1(i.sortCode), i.price,
                 i.isOut ? QVariant(QString::fromUtf8(i.isOut)) : QVariant()});
    struct Loan {
        const char* table;
        const char* code;
        QDate date;
        const char* state;
    };
    const Loan loans[] = {
        {"Borrowinfo", "B1", QDate(2026, 6, 2), "已还"},  {"Borrowinfo", "B1", QDate(2026, 6, 10), "未还"},
        {"Borrowinfo", "B2", QDate(2026, 6, 12), "未还"}, {"Borrowinfo", "B3", QDate(2026, 6, 3), "预约"},
        {"Borrowinfo", "B4", QDate(2026, 5, 20), "已还"}, {"Borrowinfo", "B5", QDate(2026, 6, 5), "已还"},
        {"Borrowinfo1", "M1", QDate(2026, 6, 1), "未还"},
    };
    for (const Loan& l : loans)
        db.exec(QStringLiteral("INSERT INTO %1 (Code, Rcode, State, BorrowDate) VALUES (?, 'R1', ?, ?)")
                    .arg(QString::fromLatin1(l.table)),
                {QString::fromLatin1(l.code), QString::fromUtf8(l.state), DateValue(l.date)});
}
