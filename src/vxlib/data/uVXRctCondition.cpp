#include "uVXRctCondition.h"

TRctOperator RctOperator(const QString& operateChar)
{
    (void)operateChar;
    return {};
}

TSqlCondition RctCondition(const QList<TRctConditionRow>& rows, const TDbDialect& dialect)
{
    (void)rows;
    (void)dialect;
    return {};
}
