#include "uMarcImport.h"

#include "uDbEngine.h"
#include "uSchema.h"

#include <QFile>

namespace {

// The widest value each text column takes (0: no limit), in the order of the reader's columns.
QList<int> columnWidths()
{
    QList<int> widths;
    const TTableDef* table = TSchema::Table(QStringLiteral("BookinfoPre"));
    for (const QString& name : TMarcReader::Columns()) {
        const TColumnDef* column = table ? table->column(name) : nullptr;
        widths << (column && column->kind == TColumnKind::Text ? column->width : 0);
    }
    return widths;
}

QString insertStatement()
{
    const QStringList& columns = TMarcReader::Columns();
    QStringList marks(columns.size() + 2, QStringLiteral("?"));
    return QStringLiteral("insert into BookinfoPre (%1, BookPrice, RegDate) values (%2)")
        .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

} // namespace

TMarcImportResult TMarcImport::ImportFile(TDbConnection& db, const QString& path, const QDate& regDate,
                                          const std::function<void(int)>& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TMarcImportResult result;
        result.readError = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        TMarcImportResult result;
        result.readError = file.errorString();
        return result;
    }
    return ImportBytes(db, bytes, regDate, progress);
}

TMarcImportResult TMarcImport::ImportBytes(TDbConnection& db, QByteArrayView bytes, const QDate& regDate,
                                           const std::function<void(int)>& progress)
{
    static const QList<int> widths = columnWidths();
    const QStringList& columns = TMarcReader::Columns();
    TMarcImportResult result;

    TTransaction transaction(db);
    QSqlQuery insert = db.prepare(insertStatement());
    const QVariant noText{QMetaType::fromType<QString>()};
    const QVariant noPrice{QMetaType::fromType<QString>()};
    const QVariant date = DateValue(regDate);
    QVariantList values;
    TMarcBook book;
    int read = 0;
    // Lines holding records, and the one being read with its count so far.
    int linesRead = 0;
    TMarcSharedLine current;
    const auto lineDone = [&] {
        if (current.records > 1)
            result.sharedLines << current;
    };
    TMarcReader::SplitRecords(bytes, [&](const TMarcChunk& chunk) {
        if (chunk.line != current.line) {
            lineDone();
            current = {chunk.line, 0};
            ++linesRead;
        }
        ++current.records;
        ++read;
        if (progress && read % 1000 == 0)
            progress(read);
        QString reason;
        bool good = TMarcReader::ParseRecord(chunk, &book, &reason);
        for (qsizetype c = 0; good && c < columns.size(); ++c) {
            if (widths[c] > 0 && book.values[c].size() > widths[c]) {
                reason = QStringLiteral("%1 超过%2个字符").arg(columns[c]).arg(widths[c]);
                good = false;
            }
        }
        if (!good) {
            result.skipped << TMarcSkipped{chunk.line, chunk.indexInLine, reason};
            return;
        }
        values.clear();
        for (const QString& v : std::as_const(book.values))
            values << (v.isNull() ? noText : QVariant(v));
        values << (book.price ? book.price->toSqlValue() : noPrice) << date;
        db.execPrepared(insert, values);
        ++result.imported;
    });
    lineDone();
    // A file written on one line holds all its records there.
    if (linesRead < 2)
        result.sharedLines.clear();
    if (progress)
        progress(read);
    transaction.commit();
    return result;
}

QString TMarcImport::Summary(const TMarcImportResult& result)
{
    QString text = QStringLiteral("Marc数据导入完成,共导入 %1 条记录。").arg(result.imported);
    if (!result.skipped.isEmpty()) {
        text += QStringLiteral("\n\n有 %1 条记录有错,没有导入:").arg(result.skipped.size());
        for (qsizetype i = 0; i < result.skipped.size() && i < ShownSkipped; ++i) {
            const TMarcSkipped& s = result.skipped[i];
            text += s.indexInLine > 1
                        ? QStringLiteral("\n第 %1 行第 %2 条记录: %3").arg(s.line).arg(s.indexInLine).arg(s.reason)
                        : QStringLiteral("\n第 %1 行: %2").arg(s.line).arg(s.reason);
        }
        if (result.skipped.size() > ShownSkipped)
            text += QStringLiteral("\n……");
    }
    if (!result.sharedLines.isEmpty()) {
        text += QStringLiteral("\n\n有 %1 行含有多条记录,已逐条读取:").arg(result.sharedLines.size());
        for (qsizetype i = 0; i < result.sharedLines.size() && i < ShownSkipped; ++i)
            text += QStringLiteral("\n第 %1 行: %2 条记录")
                        .arg(result.sharedLines[i].line)
                        .arg(result.sharedLines[i].records);
        if (result.sharedLines.size() > ShownSkipped)
            text += QStringLiteral("\n……");
    }
    return text;
}
