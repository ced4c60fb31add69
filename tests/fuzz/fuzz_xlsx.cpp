// Fuzz entry: the workbook reader (the .xlsx package, and .xls when the bytes say so; fuzz_xls
// feeds the .xls reader directly). A damaged file must give an error text, never a crash.

#include "uSheetReader.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTemporaryFile f;
    if (!f.open())
        return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    TWorkbookData book;
    QString error;
    ReadWorkbook(f.fileName(), &book, &error);
    return 0;
}
