#pragma once

// The rules of the reader types: a type that a reader has stays, type names are unique, and
// only an operator holding the right 读者类别 adds, changes or deletes types (the type editor is
// also reached from the reader editor's type picker).

#include "uDbEngine.h"
#include "uRowGuard.h"

#include <QString>

class TReaderTypeRules {
public:
    static inline const QString InUseMessage = QStringLiteral("该类型还有读者数据,不能删除!");
    static inline const QString NameTakenMessage = QStringLiteral("该类别已有重码！请重新录入");
    static inline const QString NoRightMessage = QStringLiteral("没有读者类别的权限,不能修改读者类别!");

    // The operator may add, change and delete reader types: a granted right 读者类别 only.
    static bool MayChange(TDbConnection& db, const QString& operatorCode);

    // Some reader has the type.
    static bool HasReaders(TDbConnection& db, const QString& type);
    // The delete of types: refused (InUseMessage) while a reader has one.
    static TDeleteGuard DeleteGuard();
    // The type list's delete by the operator `operatorCode`: ReaderType by Code with DeleteGuard,
    // the whole delete refused (NoRightMessage) unless MayChange.
    static TListDelete ListDelete(const QString& operatorCode);
    // A type of this name exists (in any letter case).
    static bool NameTaken(TDbConnection& db, const QString& name);
};
