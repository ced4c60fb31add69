#include "uMarcImport.h"

#include "uDbEngine.h"
#include "uOrderKeys.h"
#include "uSchema.h"
#include "uVXADODB.h"

#include <QFile>

#include <optional>
#include <utility>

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

// The columns a record fills, in the order the values are given.
QStringList loadColumns()
{
    return TMarcReader::Columns() + QStringList{QStringLiteral("BookPrice"), QStringLiteral("RegDate")};
}

// Where a record stands in the file, as the summary names it.
QString placeText(int line, int indexInLine)
{
    return indexInLine > 1 ? QStringLiteral("第 %1 行第 %2 条记录").arg(line).arg(indexInLine)
                           : QStringLiteral("第 %1 行").arg(line);
}

// The failure as the librarian reads it: the import undone, the record the database refused
// when it is known, and the engine's cause.
EDbError importFailure(const EDbError& e, const TMarcSkipped* place)
{
    QString text = QStringLiteral("Marc数据导入失败,已全部撤销,没有导入任何记录。\n");
    if (place)
        text += placeText(place->line, place->indexInLine) + QStringLiteral(": ");
    text += DbErrorCause(e);
    return EDbError(text, e);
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
                                           const std::function<void(int)>& progress, TBulkLoad::TPath path)
{
    static const QList<int> widths = columnWidths();
    const QStringList& columns = TMarcReader::Columns();
    TMarcImportResult result;
    // Where each record given to the database stands, to name the one it refuses.
    QList<std::pair<int, int>> placed;   // line, place on the line
    std::optional<TMarcSkipped> refused;
    try {
        TTransaction transaction(db);
        // The keys of the names' order go with the rows, as a bulk writer's do (TOrderKeys), and
        // the triggers that would check each row's keys are away while the rows are written: the
        // transaction holds SQLite's write lock from here on, and puts them back before it
        // commits (a rollback puts them back too), so no other connection writes without them.
        TOrderKeys::DropTriggers(db);
        TOrderKeyBinder keys(db.engine(), QStringLiteral("BookinfoPre"), loadColumns());
        TBulkLoad load(db, path, QStringLiteral("BookinfoPre"), loadColumns() + keys.KeyColumns(),
                       TBulkLoad::TTransactionUse::Callers);
        const QVariant noText{QMetaType::fromType<QString>()};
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
        try {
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
                TFormatRefusal refusal;
                bool good = TMarcReader::ParseRecord(chunk, &book, &refusal);
                QString reason = refusal.text;
                for (qsizetype c = 0; good && c < columns.size(); ++c) {
                    if (widths[c] > 0 && book.values[c].size() > widths[c]) {
                        reason = QStringLiteral("%1 超过%2个字符").arg(columns[c]).arg(widths[c]);
                        good = false;
                    } else if (!IsStorableText(book.values[c])) {
                        reason = QStringLiteral("%1 含有不能保存的字符").arg(columns[c]);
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
                values << (book.price ? book.price->toSqlValue() : noText) << date;
                keys.Append(values, &values);
                placed.emplace_back(chunk.line, chunk.indexInLine);
                load.add(values);
                ++result.imported;
            });
            load.finish();
        } catch (const EDbError&) {
            if (const qsizetype row = load.failedRow(); row > 0 && row <= placed.size())
                refused = TMarcSkipped{placed[row - 1].first, placed[row - 1].second, {}};
            throw;
        }
        lineDone();
        // A file written on one line holds all its records there.
        if (linesRead < 2)
            result.sharedLines.clear();
        if (progress)
            progress(read);
        TOrderKeys::CreateTriggers(db);
        transaction.commit();
    } catch (const EDbError& e) {
        // Rolled back by now.
        throw importFailure(e, refused ? &*refused : nullptr);
    }
    return result;
}

QString TMarcImport::Summary(const TMarcImportResult& result)
{
    QString text = QStringLiteral("Marc数据导入完成,共导入 %1 条记录。").arg(result.imported);
    if (!result.skipped.isEmpty()) {
        text += QStringLiteral("\n\n有 %1 条记录有错,没有导入:").arg(result.skipped.size());
        for (qsizetype i = 0; i < result.skipped.size() && i < ShownSkipped; ++i) {
            const TMarcSkipped& s = result.skipped[i];
            text += u'\n' + placeText(s.line, s.indexInLine) + QStringLiteral(": ") + s.reason;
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
