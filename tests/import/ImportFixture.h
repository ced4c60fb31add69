#pragma once

// Source files for import tests, made in the test: a workbook by libxlsxwriter (text cells as
// text, numbers as numbers, invalid values left empty) and a dBase table by shapelib.

#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <shapefil.h>
#include <xlsxwriter.h>

#include <gtest/gtest.h>

inline void WriteXlsx(const QString& path, const QList<QVariantList>& rows)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(wb, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            if (!v.isValid())
                continue;
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// A reader table: CODE C(20), NAME C(20), DAY D, STOP L, DEPO N(10,2); one record deleted.
struct TDbfReader {
    const char* code;
    const char* name;
    QDate day;
    char stop;       // 'T', 'F' or 0 for none
    double depo;
    bool deleted = false;
};

inline void WriteReaderDbf(const QString& path, const QList<TDbfReader>& rows)
{
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "UTF-8");
    ASSERT_NE(h, nullptr);
    DBFAddNativeFieldType(h, "CODE", 'C', 20, 0);
    DBFAddNativeFieldType(h, "NAME", 'C', 20, 0);
    DBFAddNativeFieldType(h, "DAY", 'D', 8, 0);
    DBFAddNativeFieldType(h, "STOP", 'L', 1, 0);
    DBFAddNativeFieldType(h, "DEPO", 'N', 10, 2);
    for (int i = 0; i < rows.size(); ++i) {
        const TDbfReader& r = rows[i];
        DBFWriteStringAttribute(h, i, 0, r.code);
        DBFWriteStringAttribute(h, i, 1, r.name);
        if (r.day.isValid()) {
            QByteArray day = r.day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            DBFWriteAttributeDirectly(h, i, 2, day.data());
        }
        else
            DBFWriteNULLAttribute(h, i, 2);
        if (r.stop)
            DBFWriteLogicalAttribute(h, i, 3, r.stop);
        else
            DBFWriteNULLAttribute(h, i, 3);
        DBFWriteDoubleAttribute(h, i, 4, r.depo);
        if (r.deleted)
            DBFMarkRecordDeleted(h, i, 1);
    }
    DBFClose(h);
}
