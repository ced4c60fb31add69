#pragma once

// The class table Type: a tree of classes whose keys spell their place. The root has the key
// "00" and no row; a top-level class has 4 digits, and a class below another has its parent's
// key followed by 4 digits, so a class's subtree is every key that begins with its key. The
// digits number the children of one parent from 0000 to 9999.
//
// The statements of the classification tree window, without widgets. Every one throws EDbError
// when the engine fails; the writes roll back whole.

#include <QList>
#include <QString>

class TDbConnection;

struct TClassRow {
    QString sKey;
    QString SortCode;
    QString SortName;
    QString ParentKey;
};

class TClassTable {
public:
    static inline const QString RootKey = QStringLiteral("00");
    static constexpr int KeyStep = 4;   // characters a level adds to the key

    explicit TClassTable(TDbConnection& db)
        : m_db(db)
    {
    }

    // The first two levels, parents before their children (key order).
    QList<TClassRow> TopLevels() const;
    // The children of `parentKey`, in key order.
    QList<TClassRow> Children(const QString& parentKey) const;
    // The row of `key`; false when there is none (the root has none).
    bool Row(const QString& key, TClassRow* row) const;

    // The key the next child of `parentKey` takes, read inside the caller's transaction; empty
    // when the parent already has a child numbered 9999.
    QString NextChildKey(const QString& parentKey) const;

    enum class TAddResult { Added, Full };
    // Adds a class under `parentKey` in one transaction; `*key` receives the new key.
    TAddResult AddClass(const QString& parentKey, const QString& sortCode, const QString& sortName, QString* key);
    // Gives the class `key` a new number and name in one transaction; false when it has no row.
    // Items keep the class number they store.
    bool EditClass(const QString& key, const QString& sortCode, const QString& sortName);
    // Deletes the class `key` and its whole subtree; returns the rows deleted. Items keep their
    // class numbers. The root is never deleted.
    int DeleteSubtree(const QString& key);

private:
    QList<TClassRow> rows(const QString& sql, const QVariantList& values) const;

    TDbConnection& m_db;
};
