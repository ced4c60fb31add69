/*
 * Fills the named parts of a template in one left-to-right scan. with() keeps one value per name,
 * in insertion order, and each lookup is a linear search. text() copies every character that does
 * not start a well-formed part unchanged.
 */
#include "uSqlTemplate.h"

#include <algorithm>
#include <stdexcept>

namespace {
bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
}   // namespace

TSqlTemplate& TSqlTemplate::with(const QString& name, const QString& value)
{
    // A repeated name overwrites in place, so the list never holds two values for one name.
    for (auto& v : m_values)
        if (v.first == name) {
            v.second = value;
            return *this;
        }
    m_values.append({name, value});
    return *this;
}

TSqlTemplate& TSqlTemplate::with(const TSqlTemplate& other)
{
    for (const auto& [name, value] : other.m_values)
        with(name, value);
    return *this;
}

QString TSqlTemplate::text() const
{
    QString out;
    out.reserve(m_text.size() * 2);
    qsizetype i = 0;
    while (i < m_text.size()) {
        const QChar c = m_text.at(i);
        if (c == u'{') {
            qsizetype end = i + 1;
            while (end < m_text.size() && isNameChar(m_text.at(end)))
                ++end;
            // A part needs a nonempty run of name characters closed by '}'. Otherwise it is copied
            // literally: "{}", "{ x}" and an unclosed "{x" stay as typed.
            if (end > i + 1 && end < m_text.size() && m_text.at(end) == u'}') {
                const QStringView name = QStringView(m_text).sliced(i + 1, end - i - 1);
                const auto found =
                    std::find_if(m_values.cbegin(), m_values.cend(), [&](const auto& v) { return v.first == name; });
                if (found == m_values.cend())
                    throw std::logic_error("SQL template: no value for {" + name.toString().toStdString() + "}");
                out += found->second;
                i = end + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
