#include "uVxdbTrans.h"

#include "uDataSet.h"
#include "uMoney.h"
#include "uSaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>

#include <memory>
#include <set>

using namespace Qt::StringLiterals;

namespace {
QString writeFailed(const QString& fileName)
{
    return u"生成文件:"_s + fileName + u"出错！"_s;
}

TDataSet* checkedDataSet(TDataSet* ds)
{
    if (!ds || !ds->Active())
        throw TVXDBToTextError(u"数据集未打开，不能导出！"_s);
    return ds;
}

// One converter for all the text a thread encodes: a converter made for each cell would cost as
// much as the encoding. It keeps no state from one text to the next.
QByteArray gb18030(const QString& text)
{
    thread_local QStringEncoder gb("GB18030", QStringConverter::Flag::Stateless);
    return gb.encode(text);
}

// The text in GB18030 in at most maxBytes bytes, cut only between characters.
QByteArray gb18030Cut(const QString& text, int maxBytes)
{
    QByteArray all = gb18030(text);
    if (all.size() <= maxBytes)
        return all;
    QByteArray out;
    QStringEncoder gb("GB18030");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = gb.encode(QStringView(text).mid(i, len));
        if (out.size() + bytes.size() > maxBytes)
            break;
        out += bytes;
        i += len - 1;
    }
    return out;
}

// The text types whose contents go to the text export's side file.
bool isSideFileType(TFieldType type)
{
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return true;
    default: return false;
    }
}

bool isTextBlob(TFieldType type)
{
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob;
}

std::vector<TField*> fieldsOf(const TExcelColumnSource& source)
{
    std::vector<TField*> fields;
    for (const TListColumn& c : source.columns)
        fields.push_back(source.dataSet->FindField(c.field));
    return fields;
}

[[noreturn]] void throwWriteFailed(const QString& fileName, const TSaveError& error)
{
    throw TVXDBToTextError(writeFailed(fileName) + u'\n' + error.cause);
}

// A file of an export, written as the records are read: each write checked, a failure thrown
// as the export's error.
class TExportFile {
public:
    TExportFile(const QString& name, TFileAccess access)
        : m_file(name, access)
    {
        if (!m_file.open())
            throwWriteFailed(name, m_file.error());
    }
    void write(const QByteArray& bytes)
    {
        if (m_file.write(bytes) != bytes.size())
            throwWriteFailed(m_file.fileName(), m_file.error());
    }
    void patch(qint64 offset, const QByteArray& bytes)
    {
        if (!m_file.patch(offset, bytes))
            throwWriteFailed(m_file.fileName(), m_file.error());
    }
    TSaveFile* file() { return &m_file; }

private:
    TSaveFile m_file;
};

// The files of one export, each whole and synced before any replaces its old file, and replaced
// together, so a full disk leaves every old file as it was.
void commitTogether(const QList<TExportFile*>& files)
{
    QList<TSaveFile*> group;
    for (TExportFile* f : files)
        if (f)
            group.append(f->file());
    TSaveError error;
    if (!TSaveFile::CommitTogether(group, &error))
        throwWriteFailed(error.fileName, error);
}

// Runs an export's pass over the dataset; on failure the dataset goes back to its first record.
template <class F>
void runOver(TDataSet* ds, F&& pass)
{
    try {
        pass();
    } catch (...) {
        try {
            ds->First();
        } catch (...) {
        }
        throw;
    }
}
} // namespace

// ---- Text -----------------------------------------------------------------------------------

void TVXDatasetToText::SaveToFile(const TExcelColumnSource& source, const QString& fileName)
{
    TDataSet* ds = checkedDataSet(source.dataSet);
    QString name = fileName;
    if (QFileInfo(name).suffix().isEmpty())
        name += u".txt"_s;
    const QString sideName = name.left(name.lastIndexOf(u'.')) + u".mem"_s;
    const std::vector<TField*> fields = fieldsOf(source);
    const QByteArray delimiter = gb18030(QString(Delimiter));
    TDataSetWalk walk(ds);
    runOver(ds, [&] {
        TExportFile text(name, Access);
        std::unique_ptr<TExportFile> side;   // made with the first byte it holds
        QByteArray line;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            line.clear();
            bool first = true;
            for (const TField* f : fields) {
                if (!first)
                    line += delimiter;
                first = false;
                QString cell;
                if (f && isSideFileType(f->DataType())) {
                    QByteArray bytes;
                    if (!f->IsNull())
                        bytes = isTextBlob(f->DataType()) ? gb18030(f->AsString()) : f->AsBytes();
                    if (!bytes.isEmpty()) {
                        if (!side)
                            side = std::make_unique<TExportFile>(sideName, Access);
                        side->write(bytes);
                    }
                    cell = QString::number(bytes.size());
                } else {
                    cell = ExportCellText(f);
                }
                cell.replace(u'"', u"\"\""_s);
                line += '"';
                line += gb18030(cell);
                line += '"';
            }
            line += "\r\n";
            text.write(line);
        }
        commitTogether({&text, side.get()});
    });
}

// ---- HTML -----------------------------------------------------------------------------------

void TVXDataSetToHTML::SaveToFile(const TExcelColumnSource& source, const QString& fileName)
{
    TDataSet* ds = checkedDataSet(source.dataSet);
    const std::vector<TField*> fields = fieldsOf(source);
    TDataSetWalk walk(ds);
    runOver(ds, [&] {
        TExportFile html(fileName, Access);
        QString text;   // lines not written yet, each ended by CR LF
        auto flush = [&] {
            html.write(gb18030(text));
            text.clear();
        };
        auto line = [&](const QString& l) {
            text += l;
            text += u"\r\n"_s;
        };
        if (Header.isEmpty()) {
            line(u"<html>"_s);
            const QString title = Title.trimmed().isEmpty() ? u"DataSet"_s : Title.trimmed().toHtmlEscaped();
            line(u"<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB18030\">"
                 " <title> "_s + title + u" </title> </head>"_s);
            line(u"<body>"_s);
        } else {
            for (const QString& l : Header)
                line(l);
        }
        line(u"<table border = \"1\" rows = \""_s + QString::number(ds->TotalCount())
             + u"\" bordercolor=\"#000000\" cellspacing=\"0\" cellpadding=\"2\">"_s);
        line(u"<tr>"_s);
        int column = 0;
        for (const TListColumn& c : source.columns) {
            QString attrs;
            QString data = c.caption.toHtmlEscaped();
            if (OnFormatCell)
                OnFormatCell(this, 1, ++column, c.field, attrs, data);
            line(u"<th "_s + attrs + u" >"_s + data + u" </th>"_s);
        }
        line(u"</tr>"_s);
        flush();
        int row = 1;
        const QLocale locale;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ++row;
            line(u"<tr>"_s);
            column = 0;
            for (size_t i = 0; i < fields.size(); ++i) {
                const TField* f = fields[i];
                QString data;
                if (f && !f->IsNull() && f->DataType() == ftCurrency)
                    data = locale.toCurrencyString(f->AsMoney().toDouble(), QString(), 2);
                else
                    data = ExportCellText(f);
                data = data.isEmpty() ? u"&nbsp"_s : data.toHtmlEscaped();
                QString attrs;
                if (OnFormatCell)
                    OnFormatCell(this, row, ++column, source.columns.at(qsizetype(i)).field, attrs, data);
                line(u"<td nowrap "_s + attrs + u" >"_s + data + u" </td>"_s);
            }
            line(u"</tr>"_s);
            flush();
        }
        line(u"</table>"_s);
        if (Footer.isEmpty()) {
            line(u"</body>"_s);
            line(u"</html>"_s);
        } else {
            for (const QString& l : Footer)
                line(l);
        }
        flush();
        commitTogether({&html});
    });
}

// ---- dBase ----------------------------------------------------------------------------------

namespace {
constexpr int MaxCharWidth = 254;
constexpr int MaxNameBytes = 10;
constexpr int MemoWidth = 10;
constexpr qsizetype MemoBlock = 512;

struct TDbfColumn {
    TField* field;
    char letter;      // C, N, D, L, M
    int width;
    int decimals;
    QByteArray name;
};

bool isIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc;
}

bool isMoneyType(TFieldType t)
{
    return t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

bool isBinaryType(TFieldType t)
{
    return IsBlobType(t) ? !isTextBlob(t) : (t == ftBytes);
}

// Field names in at most 10 bytes, a cut name that clashes made unique with a number at its end.
QByteArray uniqueName(const QString& fieldName, std::set<QByteArray>& taken)
{
    const QString base = fieldName.isEmpty() ? u"FIELD"_s : fieldName;
    QByteArray candidate = gb18030Cut(base, MaxNameBytes);
    for (int n = 1; taken.count(candidate.toUpper()); ++n) {
        const QByteArray suffix = QByteArray::number(n);
        candidate = gb18030Cut(base, MaxNameBytes - int(suffix.size())) + suffix;
    }
    taken.insert(candidate.toUpper());
    return candidate;
}

QByteArray numberText(const TField* f, const TDbfColumn& c)
{
    const TFieldType t = f->DataType();
    QByteArray text;
    if (isMoneyType(t))
        text = f->AsMoney().toString(c.decimals).toLatin1();
    else if (t == ftFloat)
        text = QByteArray::number(f->AsFloat(), 'f', c.decimals);
    else
        text = QByteArray::number(f->AsLargeInt());
    return text.rightJustified(c.width, ' ');
}

void appendLE(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// The table's head: dBase III (with memos when a column is M), today's date, code page 936
// (language driver 77), the field descriptors and their terminator.
QByteArray dbfHeader(const std::vector<TDbfColumn>& columns, int records, int recordLength, bool memo)
{
    const QDate today = QDate::currentDate();
    QByteArray h;
    h += char(memo ? 0x83 : 0x03);
    h += char(std::clamp(today.year() - 1900, 0, 255));
    h += char(today.month());
    h += char(today.day());
    appendLE(h, quint32(records), 4);
    appendLE(h, quint32(32 + 32 * columns.size() + 1), 2);
    appendLE(h, quint32(recordLength), 2);
    h += QByteArray(17, '\0');
    h += char(77);
    h += QByteArray(2, '\0');
    for (const TDbfColumn& c : columns) {
        QByteArray d = c.name.leftJustified(11, '\0', true);
        d += c.letter;
        d += QByteArray(4, '\0');
        d += char(c.width);
        d += char(c.decimals);
        d += QByteArray(14, '\0');
        h += d;
    }
    h += '\x0D';
    return h;
}

// The memo file beside a table: its extension in the letter case of the table's.
QString memoFileName(const QString& tableName)
{
    const QFileInfo info(tableName);
    const QString suffix = info.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper() && suffix != suffix.toLower();
    return tableName.left(tableName.size() - suffix.size() - 1) + (upper ? u".DBT"_s : u".dbt"_s);
}
} // namespace

void TVXDataSetToDBF::SaveToFile(const QString& fileName)
{
    TDataSet* ds = checkedDataSet(DataSet);
    QString name = fileName;
    if (QFileInfo(name).suffix().isEmpty())
        name += u".dbf"_s;
    m_cutCells = 0;
    // Two walks: the widths of the text columns, then the records, written as they are read.
    TDataSetWalk walk(ds);
    runOver(ds, [&] {
        std::vector<TDbfColumn> columns;
        std::set<QByteArray> taken;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            const TFieldType t = f->DataType();
            if (isBinaryType(t))
                continue;
            TDbfColumn c{f, 'C', 1, 0, uniqueName(f->FieldName(), taken)};
            if (isIntegerType(t))
                c = {f, 'N', 11, 0, c.name};
            else if (t == ftLargeint)
                c = {f, 'N', 20, 0, c.name};
            else if (t == ftFloat)
                c = {f, 'N', 20, 6, c.name};
            else if (isMoneyType(t))
                c = {f, 'N', 20, 4, c.name};
            else if (t == ftDate || t == ftDateTime || t == ftTimeStamp)
                c = {f, 'D', 8, 0, c.name};
            else if (t == ftBoolean)
                c = {f, 'L', 1, 0, c.name};
            else if (isTextBlob(t))
                c = {f, 'M', MemoWidth, 0, c.name};
            columns.push_back(c);
        }
        // Text columns as wide as their longest value; one that a column cannot hold becomes a
        // memo.
        int counted = 0;
        for (ds->First(); !ds->Eof(); ds->Next(), ++counted)
            for (TDbfColumn& c : columns)
                if (c.letter == 'C')
                    c.width = std::max(c.width, int(gb18030(ExportCellText(c.field)).size()));
        bool hasMemo = false;
        for (TDbfColumn& c : columns) {
            if (c.letter == 'C' && c.width > MaxCharWidth)
                c = {c.field, 'M', MemoWidth, 0, c.name};
            hasMemo = hasMemo || c.letter == 'M';
        }
        int recordLength = 1;
        for (const TDbfColumn& c : columns)
            recordLength += c.width;
        if (recordLength > 0xFFFF || 33 + 32 * columns.size() > 0xFFFF)
            throw TVXDBToTextError(writeFailed(name) + u"\n字段太多，dBase 表容纳不下"_s);

        // The head tells the records counted; should the second walk find another number (rows
        // another workstation added or deleted meanwhile), it is set right at the end.
        TExportFile table(name, Access);
        table.write(dbfHeader(columns, counted, recordLength, hasMemo));
        // The memo file: a head block telling the next free block (set at the end), then each
        // memo from a block of its own, ended by two 0x1A.
        std::unique_ptr<TExportFile> memo;
        qint64 memoSize = MemoBlock;
        if (hasMemo) {
            memo = std::make_unique<TExportFile>(memoFileName(name), Access);
            memo->write(QByteArray(MemoBlock, '\0'));
        }
        QByteArray record;
        int records = 0;
        for (ds->First(); !ds->Eof(); ds->Next(), ++records) {
            record.clear();
            record += ' ';
            for (const TDbfColumn& c : columns) {
                const TField* f = c.field;
                QByteArray cell;
                if (f->IsNull()) {
                    cell = QByteArray(c.width, c.letter == 'L' ? '?' : ' ');
                } else if (c.letter == 'C') {
                    cell = gb18030(ExportCellText(f));
                    if (cell.size() > c.width) {   // the value grew since the widths were taken
                        cell = gb18030Cut(ExportCellText(f), c.width);
                        ++m_cutCells;
                    }
                } else if (c.letter == 'N') {
                    cell = numberText(f, c);
                    if (cell.size() > c.width) {
                        cell.clear();
                        ++m_cutCells;
                    }
                } else if (c.letter == 'D') {
                    cell = f->AsDate().toString(u"yyyyMMdd"_s).toLatin1();
                } else if (c.letter == 'L') {
                    cell = f->AsBoolean() ? "T" : "F";
                } else {
                    QByteArray text = gb18030(ExportCellText(f));
                    if (!text.isEmpty()) {
                        if (text.contains('\x1A'))   // readers end the memo there
                            ++m_cutCells;
                        cell = QByteArray::number(memoSize / MemoBlock);
                        text += "\x1A\x1A";
                        text += QByteArray((MemoBlock - (memoSize + text.size()) % MemoBlock) % MemoBlock, '\0');
                        memo->write(text);
                        memoSize += text.size();
                    }
                }
                record += c.letter == 'C' ? cell.leftJustified(c.width, ' ') : cell.rightJustified(c.width, ' ');
            }
            table.write(record);
        }
        table.write(QByteArray(1, '\x1A'));
        if (records != counted) {
            QByteArray count;
            appendLE(count, quint32(records), 4);
            table.patch(4, count);
        }
        if (memo) {
            QByteArray next;
            appendLE(next, quint32(memoSize / MemoBlock), 4);
            memo->patch(0, next);
        }
        commitTogether({&table, memo.get()});
        ds->First();
    });
}
