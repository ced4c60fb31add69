#pragma once

// Small character code tables for tests, written in the layout of "Ime.DCT".

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringEncoder>

// One table line: the character in GBK at bytes 1-2, the wubi letter at 7, the stroke letter
// at 13 and the pinyin initial at 37 (a blank for none).
inline QByteArray ImeLine(const QString& ch, char wb, char wbh, char py)
{
    QByteArray line(37, ' ');
    QStringEncoder gbk("GB18030");
    const QByteArray bytes = gbk.encode(ch);
    line.replace(0, bytes.size(), bytes);
    line[6] = wb;
    line[12] = wbh;
    line[36] = py;
    return line;
}

// Writes the lines, each ending with CR LF.
inline bool WriteImeTable(const QString& path, const QList<QByteArray>& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QByteArray& line : lines)
        f.write(line + "\r\n");
    return true;
}
