// Fuzz entry: the MARC reader, a file of records cut into records and each record read. A damaged
// record must be refused with a reason and its place, never crash; the records lie in the file one after the
// other without sharing a byte, and a record read whole holds no terminator in any value.

#include "uMarcReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const char* after = bytes.data();
    TMarcReader::SplitRecords(bytes, [&](const TMarcChunk& chunk) {
        if (chunk.bytes.data() < after || chunk.bytes.data() + chunk.bytes.size() > bytes.data() + bytes.size())
            std::abort();
        after = chunk.bytes.data() + chunk.bytes.size();
        TMarcBook book;
        TFormatRefusal refusal;
        if (!TMarcReader::ParseRecord(chunk, &book, &refusal)) {
            if (refusal.text.isEmpty() || refusal.offset != chunk.bytes.data() - bytes.data())
                std::abort();
            return;
        }
        if (book.values.size() != TMarcReader::Columns().size())
            std::abort();
        for (const QString& value : std::as_const(book.values))
            if (value.contains(QLatin1Char(TMarcReader::FieldTerminator))
                || value.contains(QLatin1Char(TMarcReader::RecordTerminator)))
                std::abort();
    });
    return 0;
}
