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

    // Changing the classes needs the right 图书类别. The tree is also every window's class
    // picker, where an operator without it may only choose; each change below checks the right
    // of `operatorCode` itself and writes nothing without it (NoRight).
    static inline const QString NoRightMessage = QStringLiteral("没有图书类别的权限,不能修改类别!");
    bool MayChange(const QString& operatorCode) const;

    enum class TResult {
        Done,
        Full,      // the parent already has a child numbered 9999
        Gone,      // the class has no row (deleted meanwhile)
        NoRight,   // the operator does not hold the right 图书类别
    };
    // Adds a class under `parentKey` in one transaction, holding the parent until it is added
    // (Gone: the parent was deleted meanwhile, nothing written); `*key` receives the new key.
    TResult AddClass(const QString& operatorCode, const QString& parentKey, const QString& sortCode,
                     const QString& sortName, QString* key);
    // Gives the class `key` a new number and name in one transaction. Items keep the class
    // number they store.
    TResult EditClass(const QString& operatorCode, const QString& key, const QString& sortCode, const QString& sortName);
    // Deletes the class `key` and its whole subtree, locked first (a class being added under one
    // of them goes too); `*deleted` receives the rows deleted. Items keep their class numbers.
    // The root is never deleted.
    TResult DeleteSubtree(const QString& operatorCode, const QString& key, int* deleted = nullptr);

private:
    QList<TClassRow> rows(const QString& sql, const QVariantList& values) const;

    TDbConnection& m_db;
};
