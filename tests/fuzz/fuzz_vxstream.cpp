// Fuzz entry: the object stream's reader (structures kept in blobs). Whatever decodes must read
// into a structure table and encode back to bytes that decode the same.

#include "uVXRctStr.h"
#include "uVXstream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<TVXStreamRecord> records;
    try {
        records = DecodeVXStream(bytes);
    } catch (const EVXStreamError&) {
        return 0;
    }
    for (TVXStreamRecord& r : records) {
        TVXRctStr t;
        t.ReadProperties(r.props);
        TVXPropList again;
        t.WriteProperties(again);
        r.props = again;
    }
    const QByteArray encoded = EncodeVXStream(records);
    if (EncodeVXStream(DecodeVXStream(encoded)) != encoded)
        std::abort();
    return 0;
}
