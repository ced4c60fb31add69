// Importing a MARC file into the pre-catalogue: records per second of the import, next to a raw
// loop in the same run that scans the same bytes for lines, directory and subfields, decodes the
// mapped values and inserts the same columns (the keys of the names' order among them, as the
// import binds them) with one prepared QSqlQuery in one transaction; the
// same raw loop writing through the engine's bulk interface (TBulkLoad: SQLite's prepared insert,
// PostgreSQL's COPY), the floor of the import's own path; the import through an INSERT a row (its
// reference path); and the reader alone next to the raw loop's parse alone. Medians of the
// rounds; the imported rows are deleted after each round.
//
//   bench_marc (--sqlite FILE | --host H ...) [--records N] [--rounds N]
// A SQLite file that does not exist is created with the library schema.

#include "uBench.h"
#include "uBulkLoad.h"
#include "uMarcImport.h"
#include "uOrderKeys.h"
#include "uSchema.h"
#include "uBenchWindows.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdio>
#include <stdexcept>

namespace {

QByteArray sf(char code, const QByteArray& value)
{
    return QByteArray(1, 0x1F) + code + value;
}

// A file of `n` records, one per line, with Chinese titles, authors and publishers of a few
// lengths, as the program's own export writes them.
QByteArray makeFile(int n)
{
    QStringEncoder gb("GB18030");
    const QString pool = QStringLiteral("数据库系统概论计算机网络原理程序设计语言中国历史文学作品选集高等数学物理化学生物经济管理");
    QRandomGenerator rng(7);
    auto words = [&](int len) {
        QString s;
        for (int i = 0; i < len; ++i)
            s += pool[rng.bounded(int(pool.size()))];
        return QByteArray(gb.encode(s));
    };
    QByteArray file;
    file.reserve(qsizetype(n) * 400);
    for (int i = 0; i < n; ++i) {
        const QList<std::pair<const char*, QByteArray>> fields = {
            {"001", QByteArray::number(i)},
            {"010", "  " + sf('a', "978-7-" + QByteArray::number(100000 + i)) + sf('d', "CNY" + QByteArray::number(10 + i % 90) + ".50")},
            {"101", "0 " + sf('a', "chi")},
            {"200", "1 " + sf('a', words(4 + i % 12)) + sf('f', words(2 + i % 3))},
            {"210", "  " + sf('a', words(2)) + sf('c', words(6)) + sf('d', "2005")},
            {"215", "  " + sf('a', QByteArray::number(100 + i % 400) + words(1)) + sf('d', "26cm")},
            {"690", "  " + sf('a', "TP" + QByteArray::number(i % 400)) + sf('v', "4")},
        };
        QByteArray directory, data;
        for (const auto& [tag, body] : fields) {
            const QByteArray field = body + char(0x1E);
            directory += QByteArray(tag) + QByteArray::number(field.size()).rightJustified(4, '0')
                         + QByteArray::number(data.size()).rightJustified(5, '0');
            data += field;
        }
        file += "00000nam0 2200000   450 " + directory + char(0x1E) + data + char(0x1D) + "\r\n";
    }
    return file;
}

// The raw loop's parse: the same records and mapping, written plainly for this layout.
struct TRawParser {
    QStringDecoder gb{"GB18030"};
    QList<QString> values;

    template <class Each>
    int run(const QByteArray& file, Each each)
    {
        const QList<TMarcMapping>& mapping = TMarcReader::Mapping();
        const QStringList& columns = TMarcReader::Columns();
        int count = 0;
        qsizetype pos = 0;
        while (pos < file.size()) {
            qsizetype end = file.indexOf('\n', pos);
            if (end < 0)
                end = file.size();
            const QByteArrayView line = QByteArrayView(file).sliced(pos, end - pos);
            pos = end + 1;
            if (line.size() < 24)
                continue;
            const QByteArrayView rest = line.sliced(24);
            const qsizetype fs = rest.indexOf(char(0x1E));
            const QByteArrayView data = rest.sliced(fs + 1);
            values.fill(QString(), columns.size());
            QString price;
            for (qsizetype e = 0; e + 12 <= fs; e += 12) {
                const QByteArrayView entry = rest.sliced(e, 12);
                const int length = entry.sliced(3, 4).toByteArray().toInt();
                const int start = entry.sliced(7, 5).toByteArray().toInt();
                const QByteArrayView field = data.sliced(start, std::min<qsizetype>(length, data.size() - start));
                for (qsizetype m = 0; m < mapping.size(); ++m) {
                    if (entry.first(3) != QByteArrayView(mapping[m].tag))
                        continue;
                    const QByteArray marker = QByteArray(1, 0x1F) + mapping[m].code;
                    const qsizetype at = field.indexOf(marker);
                    if (at < 0)
                        continue;
                    qsizetype stop = field.indexOf(char(0x1F), at + 2);
                    if (stop < 0)
                        stop = field.indexOf(char(0x1E), at + 2);
                    if (stop < 0)
                        stop = field.size();
                    const QString v = gb.decode(field.sliced(at + 2, stop - at - 2));
                    if (mapping[m].column == QLatin1String("BookPrice"))
                        price = v;
                    else
                        values[columns.indexOf(mapping[m].column)] = v;
                }
            }
            QString kept;
            for (const QChar c : price)
                if (c.isDigit() || (c == u'.' && !kept.contains(u'.')))
                    kept += c;
            each(values, kept);
            ++count;
        }
        return count;
    }
};

void check(bool ok, const QSqlQuery& q)
{
    if (!ok)
        throw std::runtime_error(q.lastError().text().toStdString());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TBenchCommandLine args(QStringLiteral("Rounds to time."), QStringLiteral("3"));
    QCommandLineParser& cli = args.cli;
    const QCommandLineOption records(QStringLiteral("records"), QStringLiteral("Records in the file."), QStringLiteral("n"),
                                     QStringLiteral("100000"));
    cli.addOption(records);
    cli.process(app);

    TDbParams p;
    QString error;
    TDbConnection db;
    if (!args.db.params(cli, &p, &error) || !OpenOrCreateLibrary(db, p, false, &error)) {
        std::fprintf(stderr, "bench_marc: %s\n", qPrintable(error));
        return 1;
    }
    TSchema::DescribeColumns(db);
    TSilentSeam seam;
    SetMsgSeam(&seam);
    const int n = std::max(1, cli.value(records).toInt());
    const int r = args.rounds();

    const QByteArray file = makeFile(n);
    std::printf("bench_marc: %s, %d records, %.1f MB of GBK\n", db.engine() == TDbEngine::SQLite ? "SQLite" : "PostgreSQL", n,
                double(file.size()) / 1e6);
    const qint64 before = db.scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM BookinfoPre")).toLongLong();
    const auto clear = [&] { db.exec(QStringLiteral("DELETE FROM BookinfoPre WHERE Id > ?"), {before}); };

    std::vector<double> importMs, rowMs, rawMs, rawBulkMs, parseMs, rawParseMs;
    const QDate today = QDate::currentDate();
    // The raw loops' columns, and a record's row with its keys of the names' order.
    const QStringList written = TMarcReader::Columns() + QStringList{QStringLiteral("BookPrice"), QStringLiteral("RegDate")};
    const auto rawRow = [&](const QList<QString>& values, const QString& price, TOrderKeyBinder& keys, QVariantList* row) {
        row->clear();
        for (const QString& v : values)
            *row << (v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v));
        *row << (price.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(price)) << today;
        keys.Append(*row, row);
    };
    try {
        for (int round = 0; round < r; ++round) {
            TTimer t;
            t.start();
            const TMarcImportResult result = TMarcImport::ImportBytes(db, file, today);
            importMs.push_back(t.ms());
            if (result.imported != n)
                std::fprintf(stderr, "bench_marc: imported %d of %d\n", result.imported, n);
            clear();

            t.start();
            const TMarcImportResult byRow = TMarcImport::ImportBytes(db, file, today, {}, TBulkLoad::TPath::Statements);
            rowMs.push_back(t.ms());
            if (byRow.imported != n)
                std::fprintf(stderr, "bench_marc: imported %d of %d an INSERT a row\n", byRow.imported, n);
            clear();

            // The raw loops write the keys with the rows as the import does, without the triggers that
            // would check them (the import takes them away inside its transaction).
            TOrderKeys::DropTriggers(db);
            t.start();
            {
                QSqlDatabase sql = db.database();
                check(sql.transaction(), QSqlQuery(sql));
                QSqlQuery insert(sql);
                TOrderKeyBinder keys(db.engine(), QStringLiteral("BookinfoPre"), written);
                const QStringList all = written + keys.KeyColumns();
                check(insert.prepare(QStringLiteral("insert into BookinfoPre (%1) values (%2)")
                                         .arg(all.join(QStringLiteral(", ")),
                                              QStringList(all.size(), QStringLiteral("?")).join(QStringLiteral(", ")))),
                      insert);
                QVariantList row;
                TRawParser raw;
                raw.run(file, [&](const QList<QString>& values, const QString& price) {
                    rawRow(values, price, keys, &row);
                    for (int i = 0; i < row.size(); ++i)
                        insert.bindValue(i, row[i]);
                    check(insert.exec(), insert);
                });
                check(sql.commit(), QSqlQuery(sql));
            }
            rawMs.push_back(t.ms());
            clear();

            t.start();
            {
                TOrderKeyBinder keys(db.engine(), QStringLiteral("BookinfoPre"), written);
                TBulkLoad load(db, TBulkLoad::TPath::Bulk, QStringLiteral("BookinfoPre"), written + keys.KeyColumns());
                QVariantList row;
                TRawParser raw;
                raw.run(file, [&](const QList<QString>& values, const QString& price) {
                    rawRow(values, price, keys, &row);
                    load.add(row);
                });
                load.finish();
            }
            rawBulkMs.push_back(t.ms());
            TOrderKeys::CreateTriggers(db);
            clear();

            t.start();
            int parsed = 0;
            TMarcBook book;
            TMarcReader::SplitRecords(file, [&](const TMarcChunk& chunk) {
                TFormatRefusal refusal;
                parsed += TMarcReader::ParseRecord(chunk, &book, &refusal) ? 1 : 0;
            });
            parseMs.push_back(t.ms());

            t.start();
            TRawParser raw;
            raw.run(file, [](const QList<QString>&, const QString&) {});
            rawParseMs.push_back(t.ms());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_marc: %s\n", e.what());
        clear();
        return 1;
    }
    const double imp = median(importMs), byRow = median(rowMs), raw = median(rawMs), rawBulk = median(rawBulkMs),
                 parse = median(parseMs), rawParse = median(rawParseMs);
    std::printf("import                %9.1f ms %8.0f records/s   raw loop  %9.1f ms %8.0f records/s   ratio %.2fx "
                "(aim <= 1.5x; >= 30000/s on SQLite, >= 20000/s on PostgreSQL)\n",
                imp, n / imp * 1000, raw, n / raw * 1000, imp / raw);
    std::printf("%56sraw bulk  %9.1f ms %8.0f records/s   ratio %.2fx (the bulk writer's floor)\n", "", rawBulk,
                n / rawBulk * 1000, imp / rawBulk);
    std::printf("import, INSERT a row  %9.1f ms %8.0f records/s   (the import above is %.2fx as fast)\n", byRow, n / byRow * 1000,
                byRow / imp);
    std::printf("parse alone           %9.1f ms %8.0f records/s   raw parse %9.1f ms %8.0f records/s   ratio %.2fx (aim <= 2x)\n",
                parse, n / parse * 1000, rawParse, n / rawParse * 1000, parse / rawParse);
    std::printf("resident memory %.0f MB\n", residentMb());
    return 0;
}
