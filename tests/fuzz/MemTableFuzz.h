#pragma once

// The body both memory-table fuzz entries share: the bytes go into a closed table and into an
// open table of three fields through one reader, and whatever loads is written back through the
// matching writer. Refusals (EDatabaseError) are expected; nothing else may escape or crash.

#include "uVxMemTable.h"

#include <QBuffer>

#include <cstdint>

template <typename Load, typename Save>
int FuzzMemTableReader(const std::uint8_t* data, std::size_t size, Load load, Save save)
{
    using namespace Qt::StringLiterals;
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
            load(t, &b);
            if (t.Active()) {
                QBuffer out;
                out.open(QIODevice::WriteOnly);
                save(t, &out, TVxMemTableSaveFlags(mtfSaveData) | mtfSaveBlobs | mtfSaveDef | mtfSaveIndexDef);
            }
        } catch (const EDatabaseError&) {
        }
    }
    return 0;
}
