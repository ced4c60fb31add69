#pragma once

// Rows that stay while something refers to them, against other workstations: a reader while he
// has a book out, a copy while it is lent, a reader type while a reader has it, a publisher while
// a book names it.
//
// A delete locks the rows it deletes first and only then checks what refers to them, each check
// a statement of its own, all in one transaction: on PostgreSQL (read committed) every statement
// after the lock sees what other workstations committed before it was granted. A save that
// writes a row referring to another holds the row it refers to (TRowGuard::Hold) before it
// writes, in its own transaction: a delete that got there first makes it wait and then finds the
// row gone; a save that got there first makes the delete wait and then see what it wrote. On
// SQLite a transaction holds the whole file for writing from its start, so the same statements
// run one after the other.

#include "uDbEngine.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

// What a delete checks and changes for each of its rows, inside its transaction once the rows
// are locked.
struct TDeleteGuard {
    // Why the row must stay, in the words the list says it; empty when it may go. Empty
    // function: every row may go.
    std::function<QString(TDbConnection& db, const QVariant& key)> refusal;
    // Changes to other rows before the row goes (a reader's loan history); may be empty.
    std::function<void(TDbConnection& db, const QVariant& key)> before;
};

// What a delete came to.
struct TDeleteOutcome {
    enum TKind {
        Deleted,   // every row is gone (also those another workstation deleted meanwhile)
        Refused,   // a row must stay: nothing was deleted
        Failed,    // the engine failed: nothing was deleted
    };
    TKind kind = Deleted;
    QVariant key;      // Refused: the row that must stay
    QString text;      // Refused: why (the guard's words); Failed: the engine's text
    int deleted = 0;   // Deleted: the rows this delete removed; else 0

    bool done() const { return kind == Deleted; }
};

// The delete of a list's rows: where they are, what each must pass, what goes with them. Each
// list's rules give theirs; the list window only gathers the keys and says what came of it.
struct TListDelete {
    QString table;                                   // a plain name from the program's code
    QString keyColumn = QStringLiteral("Code");      // the column the rows are found by
    TDeleteGuard guard;                              // asked and run for each row
    // Why none of the rows may go whatever they are (the operator lacks the right to change the
    // list), in the list's words; empty when they may. Empty function: no such check.
    std::function<QString(TDbConnection& db)> refusal;
    // The columns that name a row to the operator (a reader's code and name), plain names from
    // the program's code; none: the key names it.
    QStringList nameColumns = {};
};

// The first reason a delete may not run: a row that must stay (its key) or the delete as a
// whole (no key); empty text when every row may go.
struct TDeleteRefusal {
    QVariant key;
    QString text;

    bool refused() const { return !text.isEmpty(); }
};

class TRowGuard {
public:
    // The delete of `keys` as `list` describes it, in one transaction on `db`: the list's own
    // refusal first (Refused without a key), then as the delete below. Keys repeated, in
    // another letter case or already gone are taken once or counted as gone.
    static TDeleteOutcome Delete(TDbConnection& db, const TListDelete& list, const QVariantList& keys);
    // What the list says before it asks whether to delete `keys` (in the order the list shows
    // them): its own refusal, else the first row that must stay, as things are now, outside a
    // transaction and locking nothing (Delete asks again once the rows are locked). No keys:
    // the list's own refusal only. Errors of the engine pass on.
    static TDeleteRefusal FirstRefusal(TDbConnection& db, const TListDelete& list, const QVariantList& keys);
    // The row of `list` whose key is `key` as the operator knows it: the values of the list's
    // name columns, a blank between them ("R002 李四"); the key itself when the list names no
    // columns, the row is gone or cannot be read.
    static QString RowName(TDbConnection& db, const TListDelete& list, const QVariant& key);
    // The refusal of one of the marked rows, the row named before why it must stay
    // ("R002 李四：该读者还有未还图书,不能删除!"); without a key (the list's own refusal,
    // which concerns them all) just why.
    static QString MarkedRefusal(TDbConnection& db, const TListDelete& list, const QVariant& key, const QString& why);

    // Deletes the rows of `table` whose `keyColumn` is one of `keys`, in one transaction on `db`:
    // locks them in the key's order (the order every workstation takes them in), then for each
    // key still there asks the guard's refusal, runs its `before` and deletes its rows, once for
    // a key several rows share. The first
    // refusal or engine error rolls everything back. No keys: an empty transaction. `table` and
    // `keyColumn` are plain names from the program's code. Errors other than the engine's pass on
    // (rolled back). The list delete above without a refusal of its own.
    static TDeleteOutcome Delete(TDbConnection& db, const QString& table, const QString& keyColumn,
                                 const QVariantList& keys, const TDeleteGuard& guard);

    // What a save found of the row it refers to.
    enum class THold {
        Unlisted,   // no such row, and there was none when the save began to look
        Held,       // the row is there and stays until the save's transaction ends
        Gone,       // the row was there and another workstation deleted it meanwhile
    };
    // Inside a save's transaction: holds the row of `table` whose `keyColumn` equals `key` (as
    // the engine compares them: the schema's text keys in any letter case) against a delete
    // until the transaction ends. A delete that locked it first is waited for. `table` and
    // `keyColumn` are plain names from the program's code.
    static THold Hold(TDbConnection& db, const QString& table, const QString& keyColumn, const QString& key);
    // The same for many keys at once, held in the key's order: what each key (case-folded, as
    // the engines compare text keys) found.
    static QHash<QString, THold> HoldAll(TDbConnection& db, const QString& table, const QString& keyColumn,
                                         const QStringList& keys);
};
