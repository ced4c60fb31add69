#include "uSearchText.h"

#include "uSchema.h"

#include <algorithm>

int TSearchText::Limit(const QString& table, const QStringList& columns)
{
    const TTableDef* def = TSchema::Table(table);
    int limit = 0;
    for (const QString& name : columns) {
        const TColumnDef* c = def ? def->column(name) : nullptr;
        if (!c || c->width <= 0)
            return FreeTextLimit;
        limit = std::max(limit, c->width);
    }
    return limit > 0 ? limit : FreeTextLimit;
}

namespace {
// The text, trimmed, has more characters than `limit` as the engines count them (a character
// beyond the first plane is one).
bool longerThan(const QString& text, int limit)
{
    const QString t = text.trimmed();
    return t.size() > limit && t.toUcs4().size() > limit;
}

} // namespace

QString TSearchText::TooLongMessage(const QString& caption, int limit)
{
    return QStringLiteral("输入的%1超过%2个字符！")
        .arg(caption.isEmpty() ? QStringLiteral("查询内容") : caption)
        .arg(limit);
}

TSearchText::TRefusal TSearchText::Refusal(const QList<TBox>& boxes)
{
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const TBox& b = boxes.at(i);
        const int limit = Limit(b.table, b.columns);
        if (longerThan(b.text, limit))
            return {int(i), limit};
    }
    return {};
}

QString TSearchText::EntryRefusal(const QString& caption, const QString& text, const QString& table,
                                  const QString& column)
{
    // What is saved must fit the column itself; a column without a width takes any text.
    const int limit = Width(table, column);
    return limit > 0 && longerThan(text, limit) ? TooLongMessage(caption, limit) : QString();
}

int TSearchText::Width(const QString& table, const QString& column)
{
    const TTableDef* def = TSchema::Table(table);
    const TColumnDef* c = def ? def->column(column) : nullptr;
    return c ? c->width : 0;
}

TSearchText::TRefusal TSearchText::Refusal(const QString& text, const QString& table, const QStringList& columns)
{
    return Refusal(QList<TBox>{{text, table, columns}});
}
