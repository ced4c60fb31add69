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

QString TSearchText::TooLongMessage(int limit)
{
    return QStringLiteral("输入的查询内容超过%1个字符！").arg(limit);
}

QString TSearchText::Refusal(const QList<TBox>& boxes)
{
    for (const TBox& b : boxes) {
        const QString t = b.text.trimmed();
        if (t.isEmpty())
            continue;
        // Characters as the engines count them (a character beyond the first plane is one).
        const int limit = Limit(b.table, b.columns);
        if (t.size() > limit && t.toUcs4().size() > limit)
            return TooLongMessage(limit);
    }
    return {};
}

QString TSearchText::Refusal(const QString& text, const QString& table, const QStringList& columns)
{
    return Refusal(QList<TBox>{{text, table, columns}});
}
