/*
 * Turns the rows of the selection window into one bound condition. RctOperator maps each operator
 * text to a comparison or a LIKE mode, boundValue turns a row's text into a typed parameter by the
 * structure's type name, and RctCondition joins the column tests with "and". It collects the
 * values in the same order as their placeholders.
 */
#include "uVXRctCondition.h"

using namespace Qt::StringLiterals;

TRctOperator RctOperator(const QString& operateChar)
{
    static const struct {
        QString text;
        TRctOperator op;
    } table[] = {
        {u"等于"_s, {u"="_s, false, TLikeMode::Exact}},
        {u"不等于"_s, {u"<>"_s, false, TLikeMode::Exact}},
        {u"大于"_s, {u">"_s, false, TLikeMode::Exact}},
        {u"小于"_s, {u"<"_s, false, TLikeMode::Exact}},
        {u"小于等于"_s, {u"<="_s, false, TLikeMode::Exact}},
        {u"大于等于"_s, {u">="_s, false, TLikeMode::Exact}},
        {u"前几位字符为"_s, {QString(), true, TLikeMode::StartsWith}},
        {u"后几位字符为"_s, {QString(), true, TLikeMode::EndsWith}},
        {u"包含于"_s, {QString(), true, TLikeMode::Contains}},
    };
    // Only surrounding spaces are ignored and the match is otherwise exact, so any unlisted text
    // falls through to equality.
    const QString key = operateChar.trimmed();
    for (const auto& e : table)
        if (e.text == key)
            return e.op;
    return {u"="_s, false, TLikeMode::Exact};
}

namespace {

// The bound value of a row's trimmed text by the structure's type name.
QVariant boundValue(const QString& fieldType, const QString& value)
{
    const QString type = fieldType.trimmed();
    if (type.compare(u"Boolean"_s, Qt::CaseInsensitive) == 0)
        return value == u"是"_s;   // binds as 1 or 0 where the engine has no Boolean type
    if (type.compare(u"Datetime"_s, Qt::CaseInsensitive) == 0) {
        // A date binds as a date, so that the engines compare it with a date column.
        const QDate d = QDate::fromString(value, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(value);
    }
    if (type.compare(u"Varchar"_s, Qt::CaseInsensitive) == 0 || type.compare(u"Char"_s, Qt::CaseInsensitive) == 0)
        return value;
    // Types other than the text, date and Boolean names try a whole number first: "12" binds as
    // 12, "1.5" as 1.5, and "abc" stays text.
    bool ok = false;
    const qlonglong whole = value.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = value.toDouble(&ok);
    if (ok)
        return real;
    return value;
}

} // namespace

TSqlCondition RctCondition(const QList<TRctConditionRow>& rows, const TDbDialect& dialect)
{
    QStringList parts;
    QVariantList values;
    for (const TRctConditionRow& row : rows) {
        const QString value = row.FieldValue.trimmed();
        // A row with no value sets no condition and adds no placeholder; when every row is empty
        // the joined text is empty.
        if (value.isEmpty())
            continue;
        const QString column = row.TableName.isEmpty() ? row.FieldName : row.TableName + u"."_s + row.FieldName;
        const TRctOperator op = RctOperator(row.OperateChar);
        if (op.isLike) {
            parts << dialect.like(column);
            values << LikePattern(value, op.likeMode);
        } else {
            // For example table "b", field "Qty", "大于" and "5" give "b.Qty > ?" with 5 bound.
            parts << column + u" "_s + op.sql + u" ?"_s;
            values << boundValue(row.FieldType, value);
        }
    }
    return TSqlCondition(parts.join(u" and "_s), values);
}
