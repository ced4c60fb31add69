#pragma once

// A statement's text with named parts, so that SQL the program assembles (triggers, their
// functions) reads top-down as SQL rather than as a chain of positional arguments:
//
//     TSqlTemplate(u"INSERT INTO {counts} (SortCode, Loans) SELECT {sortCode}, 1"_s)
//         .with(u"counts"_s, table)
//         .with(u"sortCode"_s, expression)
//         .text();
//
// A part is a name of letters, digits and '_' between braces. text() throws std::logic_error for
// a part named in the text without a value, so that a slip in the code assembling a statement
// fails at once instead of giving the engine a statement that means something else; values given
// for parts the text does not name are allowed (a set of values shared by several statements).
// Values go in as they are and are not read again for parts: they are the program's own names
// and expressions, never typed text (that is bound).

#include <QList>
#include <QString>

#include <utility>

class TSqlTemplate {
public:
    explicit TSqlTemplate(QString text)
        : m_text(std::move(text))
    {
    }

    // The value of the part `name`; a later value of the same name replaces it.
    TSqlTemplate& with(const QString& name, const QString& value);
    // Every value of `other` (a set of shared values), then this template's own.
    TSqlTemplate& with(const TSqlTemplate& other);

    QString text() const;

private:
    QString m_text;
    QList<std::pair<QString, QString>> m_values;
};
