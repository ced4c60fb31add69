// Fuzz entry: the dBase reader, a table with its memo file. The bytes before the first line
// "--dbt--" are the table, those after it the memo file. A damaged table must be refused with a
// reason, never crash, and never make rows the file does not hold.

#include "uDbfReader.h"
#include "uVxMemTable.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Qt::StringLiterals;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QByteArray split("\n--dbt--\n");
    const qsizetype at = bytes.indexOf(split);
    static QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString table = dir.filePath(u"t.dbf"_s);
    const QString memo = dir.filePath(u"t.dbt"_s);
    QFile::remove(memo);
    {
        QFile f(table);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(at < 0 ? bytes : bytes.left(at));
    }
    if (at >= 0) {
        QFile f(memo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes.mid(at + split.size()));
    }
    TVxMemTable t;
    try {
        TFormatRefusal refusal;
        if (!LoadTableToMemTable(table, &t, &refusal) && refusal.text.isEmpty())
            std::abort();
        // No row that is not in the file: each takes at least its deletion flag's byte.
        if (t.RecordCount() > QFileInfo(table).size())
            std::abort();
        for (t.First(); !t.Eof(); t.Next())
            for (int i = 0; i < t.FieldCount(); ++i)
                (void)t.Fields(i)->AsString();
    } catch (const EDatabaseError&) {
    }
    return 0;
}
