/*
 * Turns a field's value into the text that exports write. A Boolean is handed to BooleanShownText
 * before the null check, so a null Boolean still comes out in words, while any other null gives
 * empty text.
 */
#include "uListColumn.h"

#include "uDataSet.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

QString BooleanShownText(const TField* field)
{
    if (field->OnGetText)
        return field->DisplayText();
    return !field->IsNull() && field->AsBoolean() ? u"是"_s : u"否"_s;
}

QString ExportCellText(const TField* field)
{
    if (!field)
        return {};
    const TFieldType type = field->DataType();
    if (type == ftBoolean)
        return BooleanShownText(field);
    if (field->IsNull())
        return {};
    if (type == ftDateTime || type == ftTimeStamp) {
        const QDateTime dt = field->AsDateTime();
        // A date-time whose time is exactly 00:00:00 is written as its date alone; any other time
        // is written in full.
        return dt.time() == QTime(0, 0) ? dt.date().toString(u"yyyy-MM-dd"_s)
                                         : dt.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    return field->AsString();
}
