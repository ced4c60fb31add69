/*
 * Picks an item kind's daily fine and keeps the logged-in operator's code and name in step when
 * that operator is renamed.
 */
#include "uSession.h"

#include "uItemKind.h"

TMoney TLibraryParams::finePerDay(const TItemKind& kind) const
{
    return kind.periodical ? magzFinePerDay : bookFinePerDay;
}

void TSession::operatorChanged(const QString& originalCode, const QString& code, const QString& name)
{
    if (operatorCode.compare(originalCode, Qt::CaseInsensitive) != 0)
        return;
    operatorCode = code;
    operatorName = name;
}
