// Fuzz entry: the memory table's binary reader, into a closed table and into an open table of
// three fields.

#include "MemTableFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzMemTableReader(
        data, size, [](TVxMemTable& t, QIODevice* in) { t.LoadFromBinaryStream(in); },
        [](TVxMemTable& t, QIODevice* out, TVxMemTableSaveFlags flags) { t.SaveToBinaryStream(out, flags); });
}
