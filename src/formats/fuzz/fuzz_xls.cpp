// Fuzz entry: the .xls reader, given the bytes of the file (the compound file, its directory and
// allocation tables, the workbook's records). A damaged file must be refused with a reason, never
// crash nor read outside the bytes (run under AddressSanitizer).

#include "uXlsReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy, so that a read past the end falls outside the allocation the sanitizer watches.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TWorkbookData book;
    TFormatRefusal refusal;
    if (!ReadXlsWorkbook(bytes, &book, &refusal) && refusal.text.isEmpty())
        std::abort();
    return 0;
}
