#pragma once

// The conditions of the bill framework's selection window as one bound condition.

#include "uDbEngine.h"

#include <QList>
#include <QString>

// One condition row: a column of the structure's statement, its type as the structure names it
// ("Varchar", "Char", "Datetime", "Boolean", "Integer" ...), an operator text and the value.
struct TRctConditionRow {
    QString TableName;
    QString FieldName;
    QString FieldType;
    QString OperateChar;
    QString FieldValue;
};

// The comparison of an operator text: "=", "<>", ">", "<", "<=", ">=", or a LIKE mode.
struct TRctOperator {
    QString sql;              // empty for LIKE
    bool isLike = false;
    TLikeMode likeMode = TLikeMode::Contains;
};
// "等于" "不等于" "大于" "小于" "小于等于" "大于等于" "前几位字符为" "后几位字符为" "包含于";
// any other text compares for equality.
TRctOperator RctOperator(const QString& operateChar);

// Rows with a (trimmed) value, each TableName.FieldName compared with its bound value, joined
// with "and". Text types bind the trimmed text, "Datetime" a date (when the text is one),
// Boolean "是" true (1) and anything else false (0), other types a number when the text is one
// (else the text); LIKE matches the text literally, ignoring case.
TSqlCondition RctCondition(const QList<TRctConditionRow>& rows, const TDbDialect& dialect);
