#include "uExcelExport.h"

#include "uDataSet.h"
#include "uMsgSeam.h"
#include "uSheet.h"

#include <QUrl>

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

QVariant cellValue(const TField* field)
{
    if (!field || field->IsNull())
        return {};
    const TFieldType type = field->DataType();
    if (IsBlobType(type) && type != ftMemo && type != ftFmtMemo && type != ftOraClob)
        return {};
    return field->Value();
}

void message(const QString& text)
{
    MsgBox(text, QString(), TMsgIcon::Warning, mbOk, mbOk, mbOk);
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

void FillGridSheet(TSheet& sheet, const QString& title, const QString& footer, const TExcelColumnSource& source,
                   TExcelFinish finish, int* records)
{
    TDataSet* ds = source.dataSet;
    const bool titled = finish != TExcelFinish::Plain && !title.isEmpty();
    int row = 1;
    if (titled) {
        sheet.Goto(1, 2);
        sheet.SetValue(title);
        sheet.SetFormat([](TSheetFormat& f) { f.horizontal = saCenter; });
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
    int n = 0;
    for (const TListColumn& c : source.columns) {
        sheet.Goto(row, ++n);
        sheet.SetValue(c.caption);
        sheet.SetColumnWidth(c.width / 6);
        sheet.SetFormat([](TSheetFormat& f) {
            f.fillColour = scSilver;
            f.horizontal = saCenter;
            f.bold = true;
        });
        TField* field = ds->FindField(c.field);
        TSheetFormat f;
        f.numberFormat = field ? numberFormatOf(field->DataType()) : QString();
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
        const int mark = marker && !marker->IsNull() ? marker->Value().toInt() : 0;
        const int kind = mark == MarkedBold ? Coloured : mark > MarkedBold ? Bold : Plain;
        n = 0;
        for (const Column& c : columns) {
            sheet.Goto(row, ++n);
            sheet.SetFormatIndex(c.formats[kind]);
            sheet.SetValue(cellValue(c.field));
        }
        ++row;
        ++count;
    }
    if (records)
        *records = count;

    const QString lastLetters = ExcelColumnName(n);
    if (finish == TExcelFinish::Framed)
        ExcelFrameRange(sheet, titled ? u"A2"_s : u"A1"_s, lastLetters + QString::number(count + (titled ? 2 : 1)), 12);
    if (finish == TExcelFinish::Plain)
        return;
    if (titled && sheet.Select(u"A1:"_s + lastLetters + u'1')) {
        sheet.SetSelectionFormat([](TSheetFormat& f) {
            f.vertical = saBottom;
            f.horizontal = saCenter;
            f.bold = true;
            f.fontSize = 18;
        });
        sheet.MergeSelection();
    }
    if (footer.isEmpty())
        return;
    sheet.Goto(row, 2);
    sheet.SetValue(footer);
    const QString r = QString::number(row);
    if (sheet.Select(u"A"_s + r + u':' + lastLetters + r))
        sheet.MergeSelection();
    sheet.Goto(row, 2);
    sheet.SetRowHeight(14.0 * (footer.count(u'\n') + 1));
}

QString AskExcelFileName()
{
    TFileRequest request(TFileKind::Export);
    request.caption = u"导出Excel"_s;
    request.filter = u"Excel 文件 (*.xlsx);;所有文件 (*)"_s;
    request.defaultSuffix = u"xlsx"_s;
    return MsgSeam().saveFileName(request);
}

namespace {
// The checks before any file is asked for; false (the reason shown) when the export cannot run.
bool exportable(const TExcelColumnSource& source)
{
    TDataSet* ds = source.dataSet;
    if (!ds) {
        message(u"网格参数不存在"_s);
        return false;
    }
    if (!ds->Active()) {
        message(u"Dataset is not active"_s);
        return false;
    }
    // A title, the captions and a footer around the records.
    if (qint64(ds->TotalCount()) + 3 > TSheet::MaxRows) {
        message(u"记录数超过 Excel 工作表的上限 %1 行，不能导出。"_s.arg(TSheet::MaxRows));
        return false;
    }
    return true;
}

bool writeWorkbook(const QString& title, const QString& footer, const TExcelColumnSource& source, TExcelFinish finish,
                   const QString& fileName)
{
    TDataSet* ds = source.dataSet;
    TSheet sheet;
    ds->DisableControls();
    auto restore = [ds] {
        ds->First();
        ds->EnableControls();
    };
    try {
        FillGridSheet(sheet, title, footer, source, finish);
    } catch (...) {
        try {
            restore();
        } catch (...) {
            ds->EnableControls();
        }
        throw;
    }
    restore();

    QString error;
    // A workbook of the library's rows (readers, loans) is its owner's only.
    if (!sheet.Save(fileName, &error, QString(), TFileAccess::OwnerOnly)) {
        message(u"生成文件:"_s + fileName + u"出错！\n"_s + error);
        return false;
    }
    if (sheet.CutCells() > 0)
        message(u"有 %1 个单元格的文字超过 %2 个字符，已截断。"_s.arg(sheet.CutCells()).arg(TSheet::MaxTextLength));
    MsgSeam().openUrl(QUrl::fromLocalFile(fileName));
    return true;
}
} // namespace

bool ExportColumnsToExcel(const QString& title, const QString& footer, const TExcelColumnSource& source,
                          TExcelFinish finish)
{
    if (!exportable(source))
        return false;
    const QString fileName = AskExcelFileName();
    return !fileName.isEmpty() && writeWorkbook(title, footer, source, finish, fileName);
}

bool ExportColumnsToExcelFile(const QString& title, const QString& footer, const TExcelColumnSource& source,
                              TExcelFinish finish, const QString& fileName)
{
    return !fileName.isEmpty() && exportable(source) && writeWorkbook(title, footer, source, finish, fileName);
}
