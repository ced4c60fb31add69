#pragma once

// MARC records for tests, built byte by byte: GBK values, subfields, and whole records as other
// library systems write them (with or without their length and base address in the leader).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>

namespace marc {

inline QByteArray gbk(const QString& s)
{
    QStringEncoder e("GB18030");
    return e.encode(s);
}

// A subfield: delimiter, code, value (GBK bytes).
inline QByteArray sf(char code, const QString& value)
{
    return QByteArray(1, 0x1F) + code + gbk(value);
}

struct TField {
    const char* tag;
    QByteArray body;   // indicators and subfields
};

// One record: leader, directory, 0x1E, fields each ended by 0x1E (counted in its length), 0x1D.
// The leader's record length and base address are 00000.
inline QByteArray record(const QList<TField>& fields)
{
    QByteArray directory;
    QByteArray data;
    for (const TField& f : fields) {
        const QByteArray field = f.body + char(0x1E);
        directory += QByteArray(f.tag) + QByteArray::number(field.size()).rightJustified(4, '0')
                     + QByteArray::number(data.size()).rightJustified(5, '0');
        data += field;
    }
    return QByteArray("00000nam0 2200000   450 ") + directory + char(0x1E) + data + char(0x1D);
}

// The same record with its length and base address in the leader, as ISO 2709 files state them.
inline QByteArray iso(const QList<TField>& fields)
{
    QByteArray r = record(fields);
    r.replace(0, 5, QByteArray::number(r.size()).rightJustified(5, '0'));
    r.replace(12, 5, QByteArray::number(r.indexOf(char(0x1E)) + 1).rightJustified(5, '0'));
    return r;
}

// A record of an ISBN with an optional price and a title.
inline QByteArray titled(const QString& title, const QString& price = {})
{
    return record(
        {{"010", "  " + sf('a', QStringLiteral("7-5053-1234-5")) + (price.isEmpty() ? QByteArray() : sf('d', price))},
         {"200", "1 " + sf('a', title)}});
}

// Three records of a file without line breaks. The second ends with 210 $d "1982", 215 and 690:
// its last 30 bytes run from the "82" on; the third is 107 bytes long, so its leader begins
// "001".
struct TThreeBooks {
    QByteArray first, second, third;
};

inline TThreeBooks threeBooks(bool stated)
{
    using namespace Qt::StringLiterals;
    const auto make = stated ? iso : record;
    return {
        make({{"200", "1 " + sf('a', u"甲书"_s) + sf('f', u"作者甲"_s)},
              {"210", "  " + sf('c', u"出版社甲"_s) + sf('d', u"1999"_s)},
              {"690", "  " + sf('a', u"I210"_s)}}),
        make({{"200", "1 " + sf('a', u"乙书"_s) + sf('f', u"作者乙"_s)},
              {"210", "  " + sf('c', u"人民文学出版社"_s) + sf('d', u"1982"_s)},
              {"215", "  " + sf('a', u"328页"_s)},
              {"690", "  " + sf('a', u"TP311.13"_s) + sf('v', u"4"_s)}}),
        make({{"200", "1 " + sf('a', u"丙书"_s) + sf('f', u"作者丙"_s)},
              {"210", "  " + sf('c', u"出版社"_s) + sf('d', u"2001"_s)},
              {"690", "  " + sf('a', u"I247.5"_s)}}),
    };
}

} // namespace marc
