#pragma once

// Counts by class of the classification tree: the holdings (copies and the sum of their
// prices) and the loans of a period (lent, returned, still out). Each row is one class at the
// level shown with the counts of its whole subtree: a class key grows by 4 characters a level,
// so the first 4 characters of an item's key name its top-level class and the first n + 4 the
// child of a class whose key has n. Classes without any count are listed with 0; an item whose
// class is not in the table is counted nowhere.
//
// The statements read the counts by class the database keeps (uClassCounts.h), never every item
// or loan: the holdings from the items' counts; the loans of whole months from the loans'
// counts by month, and those of the days before the first whole month and after the last from
// the loans' counts by day. The results are those of counting the items and loan views.

#include "uDbEngine.h"

#include <QDate>
#include <QString>
#include <QVariantList>

struct TItemKind;

// The copies a holdings count takes, by the state box's item; any other text takes all.
enum class THoldingState { Any, OnShelf, Lent, WrittenOff };
THoldingState HoldingStateOfText(const QString& text);

struct TClassStatement {
    QString sql;
    QVariantList values;
};

class TClassStats {
public:
    // The key of a class number; empty when no class has it.
    static QString ClassKey(TDbConnection& db, const QString& sortCode);

    // Columns Sortcode, SortName, BookQty, BookSum. `parentKey` the root's key
    // (TClassTable::RootKey): the top-level classes;
    // otherwise the children of that class (none for an empty key).
    static TClassStatement Holdings(const TDbDialect& dialect, const TItemKind& kind, const QString& parentKey,
                                    THoldingState state);
    // Columns Sortcode, SortName, BookQty, BeQty, NotQty, for the loans made from `from` to `to`.
    static TClassStatement Borrowing(const TDbDialect& dialect, const TItemKind& kind, const QString& parentKey,
                                     const QDate& from, const QDate& to);

    // "借书日期: 从2026-06-01 到 2026-06-15"
    static QString PeriodCaption(const QDate& from, const QDate& to);
};
