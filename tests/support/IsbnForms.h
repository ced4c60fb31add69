#pragma once

// ISBNs and ISSNs as catalogues hold them and as librarians type or scan them: each number in
// the written forms it is stored in and the forms it is typed in (labels in either case, the
// printed labels "ISBN-13:" and "ISBN-10:", blanks, full-width blanks, colons, digits and hyphens,
// en and em dashes, a small x, its other length), with numbers stored beside them that no typed
// form may find (among them the texts catalogues hold for "no number", such as "无") and typed
// texts that find nothing. Every search of a number is tested over the whole table: each typed
// form finds each stored form of its number. Stored forms fit the items' ISBN column (20
// characters), and so do the typed ISSNs, which the tests also save as an issue's.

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
           u"7-302-12345-4"_s,
           // Full-width digits and hyphens, dashes, the printed labels with the number's length.
           u"\uff19\uff17\uff18\uff17\uff13\uff10\uff12\uff11\uff12\uff13\uff14\uff15\uff13"_s, u"7\uff0d302\uff0d12345\uff0d4"_s,
           u"978\u20137\u2013302\u201312345\u20133"_s, u"ISBN-10:7302123454"_s, u"ISBN-10\uff1a7302123454"_s,
           u"ISBN13:9787302123453"_s, u"isbn-10 7302123454"_s},
          {u"ISBN 7-302-12345-4"_s, u"isbn 978-7-302-12345-3"_s, u"ISBN：9787302123453"_s, u"978 7 302 12345 3"_s,
           u" 7302123454 "_s, u"7-302-12345-4"_s, u"ISBN-9787302123453"_s, u"7 302 12345 4"_s, u"ISBN\u30007-302-12345-4"_s,
           // As a Chinese keyboard in full-width mode gives it, and as a book prints it.
           u"\uff19\uff17\uff18\uff17\uff13\uff10\uff12\uff11\uff12\uff13\uff14\uff15\uff13"_s,
           u"\uff19\uff17\uff18\uff0d\uff17\uff0d\uff13\uff10\uff12\uff0d\uff11\uff12\uff13\uff14\uff15\uff0d\uff13"_s,
           u"ISBN\uff1a\uff17\uff0d\uff13\uff10\uff12\uff0d\uff11\uff12\uff13\uff14\uff15\uff0d\uff14"_s,
           u"7\u2013302\u201312345\u20134"_s, u"978\u20147\u2014302\u201412345\u20143"_s, u"ISBN-13: 978-7-302-12345-3"_s,
           u"ISBN-13\uff1a978-7-302-12345-3"_s, u"isbn-13 9787302123453"_s, u"ISBN-10: 7-302-12345-4"_s,
           u"ISBN-10\uff1a7302123454"_s, u"ISBN\uff0d10\uff1a7\uff0d302\uff0d12345\uff0d4"_s, u"ISBN-13 : 978-7-302-12345-3"_s,
           u"ISBN 13: 9787302123453"_s, u"ISBN13:9787302123453"_s, u"ISBN-13\u3000\uff19\uff17\uff18\uff17\uff13\uff10\uff12\uff11\uff12\uff13\uff14\uff15\uff13"_s}},
         {"ISBN 7-111-07484-x (978-7-111-07484-7)",
          {u"ISBN 7-111-07484-x"_s, u"7111 07484 X"_s, u"978-7-111-07484-7"_s, u"ISBN-10:711107484X"_s,
           u"\uff17\uff11\uff11\uff11\uff10\uff17\uff14\uff18\uff14\uff38"_s},
          {u"711107484x"_s, u"isbn 7-111-07484-X"_s, u"9787111074847"_s, u"ISBN-10: 7-111-07484-x"_s,
           u"\uff17\uff0d\uff11\uff11\uff11\uff0d\uff10\uff17\uff14\uff18\uff14\uff0d\uff58"_s, u"ISBN-13: 978-7-111-07484-7"_s}},
         // Numbers beginning with 13 and 10 right after the label and its hyphen: the digits stay,
         // whether the label names the length or not.
         {"ISBN-1312345675 (978-1-312-34567-6)",
          {u"ISBN-1312345675"_s, u"1-312-34567-5"_s, u"ISBN13:9781312345676"_s, u"ISBN-10:1312345675"_s},
          {u"ISBN-1312345675"_s, u"isbn-1-312-34567-5"_s, u"ISBN-10:1312345675"_s, u"ISBN-10 1-312-34567-5"_s,
           u"ISBN-13: 978-1-312-34567-6"_s, u"ISBN-9781312345676"_s, u"ISBN\uff0d1312345675"_s}},
         {"ISBN-101234567X (978-1-01234-567-9)",
          {u"ISBN-101234567X"_s, u"1-01234-567-x"_s, u"ISBN-10:101234567X"_s, u"ISBN13:9781012345679"_s},
          {u"ISBN-101234567X"_s, u"isbn-101234567x"_s, u"ISBN-10: 101234567x"_s, u"ISBN-10\uff1a1-01234-567-X"_s,
           u"isbn-10 1-01234-567-X"_s, u"ISBN-13 978-1-01234-567-9"_s, u"ISBN\u2013101234567X"_s}},
         {"ISBN-6", {u"ISBN-6"_s}, {u"ISBN-6"_s, u"isbn 6"_s, u"6"_s, u"\uff16"_s}}},
        {u"7-302-12346-2"_s, u"ISBN 9787302123545"_s, u"ISSN 1000-1001"_s, u""_s, u"ISBN"_s, u"-"_s,
         // What a label or its length taken for the number would leave.
         u"1234-5675"_s, u"1234-567X"_s, u"13"_s, u"10"_s,
         // What catalogues hold for a book without a number.
         u"无"_s, u"暂无"_s, u"ISBN 无"_s, u"ISBN：无"_s, u"x"_s},
        {u"ISBN"_s, u"-"_s, u"isbn :"_s, u"7-302-99999-9"_s, u"无"_s, u"暂无"_s, u"ISBN 无"_s, u"isbn：暂无"_s, u"ISBN-13:"_s,
         u"ISBN-10："_s, u"\uff0d"_s, u"\u2014"_s, u"x"_s},
    };
    return forms;
}

inline const TNumberForms& IssnForms()
{
    using namespace Qt::StringLiterals;
    static const TNumberForms forms{
        {{"ISSN 1000-1001",
          {u"ISSN 1000-1001"_s, u"1000-1001"_s, u"issn:10001001"_s, u"1000 1001"_s, u"ISSN1000-1001"_s,
           u"\uff11\uff10\uff10\uff10\uff0d\uff11\uff10\uff10\uff11"_s, u"ISSN 1000\u20131001"_s},
          {u"ISSN 1000-1001"_s, u"issn 1000-1001"_s, u"10001001"_s, u"1000 - 1001"_s, u"ISSN：1000-1001"_s, u"Issn-1000-1001"_s,
           u"ISSN\u30001000-1001"_s, u"\uff11\uff10\uff10\uff10\uff0d\uff11\uff10\uff10\uff11"_s,
           u"ISSN\uff1a\uff11\uff10\uff10\uff10\uff0d\uff11\uff10\uff10\uff11"_s, u"1000\u20131001"_s, u"ISSN 1000\u20141001"_s}},
         {"ISSN 2095-218X",
          {u"ISSN 2095-218X"_s, u"2095-218x"_s, u"\uff12\uff10\uff19\uff15\uff0d\uff12\uff11\uff18\uff38"_s},
          {u"2095-218x"_s, u"issn 2095218X"_s, u"\uff12\uff10\uff19\uff15\uff0d\uff12\uff11\uff18\uff58"_s, u"ISSN 2095\u2013218x"_s}}},
        {u"1000-1002"_s, u"ISSN 2000-2002"_s, u"ISBN 7-302-12345-4"_s, u""_s, u"ISSN"_s, u"-"_s, u"无"_s, u"暂无"_s, u"ISSN 无"_s,
         u"x"_s},
        {u"ISSN"_s, u"-"_s, u"issn :"_s, u"9999-9999"_s, u"无"_s, u"暂无"_s, u"ISSN 无"_s, u"ISBN 无"_s, u"\uff0d"_s, u"\u2013"_s},
    };
    return forms;
}
