// The worksheet's writers on a disk that fills up: a child process whose files cannot grow past
// a few kilobytes writes over a workbook a first, unhindered run wrote. Each kind of worksheet
// fails, says the disk is full, and leaves the old workbook byte for byte with nothing beside it.
// (The text, HTML, dBase and Word writers are held to the same on a full disk with every other
// writer of the program, in the output's save-failure tests.)

#include "FileSizeLimit.h"
#include "uSheet.h"
#include "uSheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Far below the smallest workbook libxlsxwriter writes.
constexpr qint64 Limit = 2048;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows of a code and a title that differ from one run to the next.
void fill(TSheetCells& sheet, int rows)
{
    for (int r = 1; r <= rows; ++r) {
        sheet.Goto(r, 1);
        sheet.SetValue(u"B%1"_s.arg(r, 4, 10, QLatin1Char('0')));
        sheet.Goto(r, 2);
        sheet.SetValue(u"第%1次书名%2"_s.arg(rows).arg(r));
    }
}

struct TSheetWriter {
    const char* name;
    // Writes `rows` rows at the path; "ok", or the cause the writer gives.
    std::function<QString(const QString& path, int rows)> write;
};

const TSheetWriter Writers[] = {
    {"held sheet",
     [](const QString& path, int rows) {
         TSheet sheet;
         fill(sheet, rows);
         QString error;
         return sheet.Save(path, &error) ? u"ok"_s : error;
     }},
    {"sheet written as it is filled",
     [](const QString& path, int rows) {
         QString error;
         return TSheetStream::Save(path, [rows](TSheetStream& sheet) { fill(sheet, rows); }, &error) ? u"ok"_s : error;
     }},
};

TEST(FormatSaves, AWorkbookOnAFullDiskSaysSoAndKeepsTheOldFile)
{
    for (const TSheetWriter& w : Writers) {
        SCOPED_TRACE(w.name);
        QTemporaryDir temp;
        const QDir dir(temp.path());
        const QString path = dir.filePath(u"books.xlsx"_s);
        ASSERT_EQ(w.write(path, 3), u"ok"_s);
        const QByteArray old = readAll(path);
        ASSERT_GT(old.size(), Limit);

        const TLimitedRun run = RunWithFileSizeLimit(Limit, [&] { return w.write(path, 200); });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.report, u"磁盘空间不足"_s);
        EXPECT_TRUE(readAll(path) == old);
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{u"books.xlsx"_s});

        // Where there is room the same writer replaces it.
        ASSERT_EQ(w.write(path, 200), u"ok"_s);
        TWorkbookData book;
        QString error;
        ASSERT_TRUE(ReadWorkbook(path, &book, &error)) << error.toStdString();
        EXPECT_EQ(book.sheets.value(0).Text(200, 2), u"第200次书名200"_s);
    }
}

} // namespace
