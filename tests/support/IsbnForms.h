#pragma once

// ISBNs and ISSNs as catalogues hold them and as librarians type or scan them: each number in
// the written forms it is stored in and the forms it is typed in (labels in either case, blanks,
// full-width blanks and colons, hyphens, a small x, its other length), with numbers stored beside
// them that no typed form may find and typed texts that find nothing. Every search of a number
// is tested over the whole table: each typed form finds each stored form of its number. Stored
// forms fit the items' ISBN column (20 characters).

#include <QList>
#include <QString>
#include <QStringList>

struct TWrittenNumber {
    const char* name;     // for the test's messages
    QStringList stored;   // as catalogues hold it
    QStringList typed;    // as it is typed or scanned
};

struct TNumberForms {
    QList<TWrittenNumber> numbers;
    QStringList strangers;     // other numbers stored: found by none of the typed forms above
    QStringList findNothing;   // typed texts that find no stored number at all
};

inline const TNumberForms& IsbnForms()
{
    using namespace Qt::StringLiterals;
    static const TNumberForms forms{
        {{"ISBN 7-302-12345-4 (978-7-302-12345-3)",
          {u"ISBN 7-302-12345-4"_s, u"978 7 302 12345 3"_s, u"ISBN:9787302123453"_s, u"isbn7302123454"_s, u"9787302123453"_s,
           u"7-302-12345-4"_s},
          {u"ISBN 7-302-12345-4"_s, u"isbn 978-7-302-12345-3"_s, u"ISBN：9787302123453"_s, u"978 7 302 12345 3"_s,
           u" 7302123454 "_s, u"7-302-12345-4"_s, u"ISBN-9787302123453"_s, u"7 302 12345 4"_s, u"ISBN\u30007-302-12345-4"_s}},
         {"ISBN 7-111-07484-x (978-7-111-07484-7)",
          {u"ISBN 7-111-07484-x"_s, u"7111 07484 X"_s, u"978-7-111-07484-7"_s},
          {u"711107484x"_s, u"isbn 7-111-07484-X"_s, u"9787111074847"_s}},
         {"ISBN-6", {u"ISBN-6"_s}, {u"ISBN-6"_s, u"isbn 6"_s, u"6"_s}}},
        {u"7-302-12346-2"_s, u"ISBN 9787302123545"_s, u"ISSN 1000-1001"_s, u""_s, u"ISBN"_s, u"-"_s},
        {u"ISBN"_s, u"-"_s, u"isbn :"_s, u"7-302-99999-9"_s},
    };
    return forms;
}

inline const TNumberForms& IssnForms()
{
    using namespace Qt::StringLiterals;
    static const TNumberForms forms{
        {{"ISSN 1000-1001",
          {u"ISSN 1000-1001"_s, u"1000-1001"_s, u"issn:10001001"_s, u"1000 1001"_s, u"ISSN1000-1001"_s},
          {u"ISSN 1000-1001"_s, u"issn 1000-1001"_s, u"10001001"_s, u"1000 - 1001"_s, u"ISSN：1000-1001"_s, u"Issn-1000-1001"_s,
           u"ISSN\u30001000-1001"_s}},
         {"ISSN 2095-218X", {u"ISSN 2095-218X"_s, u"2095-218x"_s}, {u"2095-218x"_s, u"issn 2095218X"_s}}},
        {u"1000-1002"_s, u"ISSN 2000-2002"_s, u"ISBN 7-302-12345-4"_s, u""_s, u"ISSN"_s, u"-"_s},
        {u"ISSN"_s, u"-"_s, u"issn :"_s, u"9999-9999"_s},
    };
    return forms;
}
