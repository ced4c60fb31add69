#include "uReaderTypeRules.h"

#include "uOperators.h"

bool TReaderTypeRules::HasReaders(TDbConnection& db, const QString& type)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM Readerinfo WHERE SortCode = ?"), {type}).isValid();
}

TSqlCondition TReaderTypeRules::NoReaders(const QString& type)
{
    return TSqlCondition(QStringLiteral("NOT EXISTS (SELECT 1 FROM Readerinfo WHERE SortCode = ?)"), {type});
}

bool TReaderTypeRules::NameTaken(TDbConnection& db, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT Code FROM ReaderType WHERE Code = ?"), {name.trimmed()}).isValid();
}

bool TReaderTypeRules::MayChange(TDbConnection& db, const QString& operatorCode)
{
    return TOperators(db).HoldsRight(operatorCode, kReaderTypeRightId);
}
