/*
 * Links the Excel writer to the user: it checks for a refusal, asks for a file name, writes the
 * file, then warns about errors or cut cells through MsgBox and opens the file.
 */
#include "uVXExcelExport.h"

#include "uMsgSeam.h"

using namespace Qt::StringLiterals;

namespace {
void warn(const QString& text)
{
    // A warning with a single OK button.
    MsgBox(text, QString(), TMsgIcon::Warning, mbOk, mbOk, mbOk);
}
} // namespace

QString AskExcelFileName()
{
    TFileRequest request(TFileKind::Export);
    request.caption = u"导出Excel"_s;
    request.filter = u"Excel 文件 (*.xlsx);;所有文件 (*)"_s;
    request.defaultSuffix = u"xlsx"_s;
    return MsgSeam().saveFileName(request);
}

bool SayExcelExport(const TExcelExportResult& result, const QString& fileName)
{
    if (!result.written()) {
        warn(result.error);
        return false;
    }
    // Cut cells only warn; the file is still opened.
    const QString cut = result.CutCellsWarning();
    if (!cut.isEmpty())
        warn(cut);
    OpenWrittenFile(fileName);
    return true;
}

bool ExportColumnsToExcel(const QString& title, const QString& footer, const TExcelColumnSource& source,
                          TExcelFinish finish)
{
    const QString refusal = ExcelExportRefusal(source);
    if (!refusal.isEmpty()) {
        warn(refusal);
        return false;
    }
    const QString fileName = AskExcelFileName();
    // An empty name is a cancel: it returns false with no message, and && skips the write.
    return !fileName.isEmpty() && SayExcelExport(WriteExcelExport(title, footer, source, finish, fileName), fileName);
}

bool ExportColumnsToExcelFile(const QString& title, const QString& footer, const TExcelColumnSource& source,
                              TExcelFinish finish, const QString& fileName)
{
    return !fileName.isEmpty() && SayExcelExport(WriteExcelExport(title, footer, source, finish, fileName), fileName);
}
