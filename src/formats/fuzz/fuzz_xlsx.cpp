// Fuzz entry: the workbook reader (the .xlsx package, and .xls when the bytes say so; fuzz_xls
// feeds the .xls reader directly). A damaged file must be refused with a reason, never crash.

#include "uSheetReader.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTemporaryFile f;
    if (!f.open())
        return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    TWorkbookData book;
    TFormatRefusal refusal;
    if (!ReadWorkbook(f.fileName(), &book, &refusal) && refusal.text.isEmpty())
        std::abort();
    return 0;
}
