#include "uExcelExport.h"

#include "uDataSet.h"
#include "uSheet.h"

using namespace Qt::StringLiterals;

namespace {
// The field KorvaneID, when a dataset has it, marks the emphasis of its row.
const QString MarkerField = u"KorvaneID"_s;
constexpr int MarkedBold = 3;

QString numberFormatOf(TFieldType type)
{
    if (type == ftFloat)
        return u"#,##0.00_ "_s;
    if (IsStringType(type))
        return u"@"_s;
    if (type == ftDate || type == ftDateTime || type == ftTimeStamp)
        return u"yyyy-mm-dd"_s;
    return {};
}

// A cell's value: null (an invalid QVariant) for a binary field; a Boolean in words, as the
// list shows it and the other exports write it.
QVariant cellValue(const TField* field)
{
    if (!field)
        return {};
    const TFieldType type = field->DataType();
    if (type == ftBoolean)
        return BooleanShownText(field);
    if (IsBlobType(type) && type != ftMemo && type != ftFmtMemo && type != ftOraClob)
        return {};
    return field->Value();
}
} // namespace

QString ExcelColumnName(int n)
{
    return TSheet::ColumnLetters(n);
}

void ExcelFrameRange(TSheet& excel, const QString& firstCell, const QString& lastCell, int fontSize)
{
    if (!excel.Select(firstCell + u':' + lastCell))
        return;
    excel.SetSelectionBorders();
    excel.SetFormat([fontSize](TSheetFormat& f) { f.fontSize = fontSize; });
}

void FillGridSheet(TSheetCells& sheet, const QString& title, const QString& footer, const TExcelColumnSource& source,
                   TExcelFinish finish, int* records)
{
    // Every cell is written once, in its final format, row after row: a sheet written as it is
    // filled holds one row at a time. So the title row's look, the frame around the captions and
    // records, and the frame's font size on its first cell go on the cells as they are written.
    TDataSet* ds = source.dataSet;
    const int n = int(source.columns.size());
    const QString lastLetters = ExcelColumnName(n);
    const bool titled = finish != TExcelFinish::Plain && !title.isEmpty();
    const bool framed = finish == TExcelFinish::Framed && !lastLetters.isEmpty();
    constexpr int FrameFontSize = 12;
    int row = 1;
    if (titled) {
        // The title beside the first cell, centred; the row's cells over the columns bold and
        // large, merged.
        TSheetFormat big;
        big.vertical = saBottom;
        big.horizontal = saCenter;
        big.bold = true;
        big.fontSize = 18;
        const int bigIndex = sheet.FormatIndex(big);
        for (int c = 1; !lastLetters.isEmpty() && c <= n; ++c) {
            sheet.Goto(1, c);
            sheet.SetFormatIndex(bigIndex);
        }
        sheet.Goto(1, 2);
        sheet.SetValue(title);
        if (lastLetters.isEmpty() || n < 2) {
            TSheetFormat centred;
            centred.horizontal = saCenter;
            sheet.SetFormatIndex(sheet.FormatIndex(centred));
        }
        if (sheet.Select(u"A1:"_s + lastLetters + u'1'))
            sheet.MergeSelection();
        row = 2;
    }

    // A data cell's format by its column and the row's mark (plain, bold, bold and coloured),
    // looked up once per column rather than once per cell.
    enum { Plain, Bold, Coloured };
    struct Column {
        TField* field;
        int formats[3];
    };
    std::vector<Column> columns;
    int c = 0;
    for (const TListColumn& lc : source.columns) {
        sheet.Goto(row, ++c);
        sheet.SetValue(lc.caption);
        sheet.SetColumnWidth(lc.width / 6);
        TSheetFormat caption;
        caption.fillColour = scSilver;
        caption.horizontal = saCenter;
        caption.bold = true;
        caption.border = framed;
        if (framed && c == 1)
            caption.fontSize = FrameFontSize;
        sheet.SetFormatIndex(sheet.FormatIndex(caption));
        TField* field = ds->FindField(lc.field);
        TSheetFormat f;
        f.numberFormat = field ? numberFormatOf(field->DataType()) : QString();
        f.border = framed;
        Column column{field, {}};
        column.formats[Plain] = sheet.FormatIndex(f);
        f.bold = true;
        column.formats[Bold] = sheet.FormatIndex(f);
        f.fillColour = scPeach;
        f.fontColour = scBlue;
        column.formats[Coloured] = sheet.FormatIndex(f);
        columns.push_back(column);
    }
    ++row;

    const TField* marker = ds->FindField(MarkerField);
    int count = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QVariant markValue = marker ? marker->Value() : QVariant();
        const int mark = markValue.isValid() ? markValue.toInt() : 0;
        const int kind = mark == MarkedBold ? Coloured : mark > MarkedBold ? Bold : Plain;
        c = 0;
        for (const Column& column : columns) {
            sheet.Goto(row, ++c);
            sheet.SetCell(cellValue(column.field), column.formats[kind]);
        }
        ++row;
        ++count;
    }
    if (records)
        *records = count;

    if (finish == TExcelFinish::Plain || footer.isEmpty())
        return;
    sheet.Goto(row, 2);
    sheet.SetRowHeight(14.0 * (footer.count(u'\n') + 1));
    sheet.SetValue(footer);
    const QString r = QString::number(row);
    if (sheet.Select(u"A"_s + r + u':' + lastLetters + r))
        sheet.MergeSelection();
}

QString TExcelExportResult::CutCellsWarning() const
{
    if (cutCells <= 0)
        return {};
    return u"有 %1 个单元格的文字超过 %2 个字符，已截断。"_s.arg(cutCells).arg(TSheet::MaxTextLength);
}

QString ExcelExportRefusal(const TExcelColumnSource& source)
{
    TDataSet* ds = source.dataSet;
    if (!ds)
        return u"网格参数不存在"_s;
    if (!ds->Active())
        return u"数据集未打开，不能导出！"_s;
    // A title, the captions and a footer around the records.
    if (qint64(ds->TotalCount()) + 3 > TSheet::MaxRows)
        return u"记录数超过 Excel 工作表的上限 %1 行，不能导出。"_s.arg(TSheet::MaxRows);
    return {};
}

TExcelExportResult WriteExcelExport(const QString& title, const QString& footer, const TExcelColumnSource& source,
                                    TExcelFinish finish, const QString& fileName)
{
    TExcelExportResult result;
    result.error = ExcelExportRefusal(source);
    if (!result.error.isEmpty())
        return result;
    TDataSet* ds = source.dataSet;
    QString cause;
    int rows = 0;
    bool saved = false;
    {
        // The records are written as they are read, the dataset holding no more of them than
        // its window.
        TDataSetWalk walk(ds);
        auto restore = [ds] {
            try {
                ds->First();
            } catch (...) {
            }
        };
        try {
            // A workbook of the library's rows (readers, loans) is its owner's only.
            saved = TSheetStream::Save(
                fileName, [&](TSheetStream& sheet) { FillGridSheet(sheet, title, footer, source, finish, &rows); },
                &cause, &result.cutCells, QString(), TFileAccess::OwnerOnly);
        } catch (...) {
            restore();
            throw;
        }
        ds->First();
    }
    if (saved) {
        result.rows = rows;
    } else {
        result.cutCells = 0;
        result.error = u"生成文件:"_s + fileName + u"出错！\n"_s + cause;
    }
    return result;
}
