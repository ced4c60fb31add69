#pragma once

// The exporters' small dataset: Chinese, a quote, a TAB, "<b>&", a memo, a blob, nulls, a date,
// a text longer than a dBase column and field names longer than a dBase name; the columns a grid
// shows of it; and a folder for the files.

#include "ListColumns.h"
#include "uMoney.h"
#include "uVxMemTable.h"
#include "uVxdbTrans.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

inline const QString kNote = u"他说\"好\"\t<b>&"_s;
inline const QString kMemo = u"备注一"_s;
inline const QString kLongName = u"长书名长书名长书名"_s;
// 401 bytes in GB18030: a character boundary falls on 253, not on 254.
inline const QString kLongText = u"a"_s + QString(200, u'中');

inline QByteArray gb(const QString& s)
{
    return QStringEncoder("GB18030").encode(s);
}

inline QString fromGb(const QByteArray& b)
{
    return QStringDecoder("GB18030").decode(b);
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline TListColumn column(const QString& field, const QString& caption)
{
    return ListColumn(field, caption, 80);
}

class DatasetExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        const struct {
            const char16_t* name;
            TFieldType type;
            int size;
        } defs[] = {
            {u"Name", ftString, 20}, {u"Note", ftString, 40}, {u"Memo", ftMemo, 0},   {u"Num", ftInteger, 0},
            {u"Day", ftDate, 0},     {u"Price", ftCurrency, 0}, {u"Flag", ftBoolean, 0}, {u"Pic", ftBlob, 0},
            {u"LongText", ftString, 300}, {u"VeryLongFieldName1", ftInteger, 0}, {u"VeryLongFieldName2", ftInteger, 0},
        };
        for (const auto& d : defs)
            t.FieldDefs().Add(QString::fromUtf16(d.name), d.type, d.size);
        t.Open();
        t.AppendRecord({u"张三"_s, kNote, kMemo, 7, QDate(2026, 6, 1), QVariant::fromValue(TMoney::fromUnits(125000)), true,
                        QByteArray("\x01\x02\x03"), kLongText, 1, 2});
        t.AppendRecord({kLongName, QString(), QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant(),
                        QString(), QVariant(), QVariant()});
        t.First();
        shown = {&t,
                 {column(u"Name"_s, u"名称"_s), column(u"Note"_s, u"说明"_s), column(u"Memo"_s, u"备注"_s),
                  column(u"Num"_s, u"数量"_s), column(u"Day"_s, u"日期"_s), column(u"Pic"_s, u"图片"_s)}};
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    TVxMemTable t;
    TExcelColumnSource shown;
    QTemporaryDir dir;
};
