/*
 * Implements the reader type rules as single queries. A type is in use while any Readerinfo row
 * has it as its SortCode, a name is taken while a ReaderType row has that Code, and a change needs
 * the operator to hold the right kReaderTypeRightId. The list delete joins the per-row in-use
 * guard with a right check over the whole delete.
 */
#include "uReaderTypeRules.h"

#include "uOperators.h"

bool TReaderTypeRules::HasReaders(TDbConnection& db, const QString& type)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM Readerinfo WHERE SortCode = ?"), {type}).isValid();
}

TDeleteGuard TReaderTypeRules::DeleteGuard()
{
    return {[](TDbConnection& db, const QVariant& key) {
                // Returns an empty string when the type may go. There is no cleanup step.
                return HasReaders(db, key.toString()) ? InUseMessage : QString();
            },
            {}};
}

TListDelete TReaderTypeRules::ListDelete(const QString& operatorCode)
{
    return {QStringLiteral("ReaderType"), QStringLiteral("Code"), DeleteGuard(),
            [operatorCode](TDbConnection& db) { return MayChange(db, operatorCode) ? QString() : NoRightMessage; }};
}

bool TReaderTypeRules::NameTaken(TDbConnection& db, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT Code FROM ReaderType WHERE Code = ?"), {name.trimmed()}).isValid();
}

bool TReaderTypeRules::MayChange(TDbConnection& db, const QString& operatorCode)
{
    return TOperators(db).HoldsRight(operatorCode, kReaderTypeRightId);
}
