// Fuzz entry: the memory table's binary reader, into a closed table and into an open table of
// three fields. Refusals (EDatabaseError) are expected; nothing else may escape or crash.

#include "uVxMemTable.h"

#include <QBuffer>

#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int open = 0; open < 2; ++open) {
        TVxMemTable t;
        if (open) {
            t.FieldDefs().Add(u"S"_s, ftString, 10);
            t.FieldDefs().Add(u"D"_s, ftDateTime);
            t.FieldDefs().Add(u"B"_s, ftBlob);
            t.Open();
        }
        QBuffer b;
        b.setData(bytes);
        b.open(QIODevice::ReadOnly);
        try {
            t.LoadFromBinaryStream(&b);
            if (t.Active()) {
                QBuffer out;
                out.open(QIODevice::WriteOnly);
                t.SaveToBinaryStream(&out, TVxMemTableSaveFlags(mtfSaveData) | mtfSaveBlobs | mtfSaveDef | mtfSaveIndexDef);
            }
        } catch (const EDatabaseError&) {
        }
    }
    return 0;
}
