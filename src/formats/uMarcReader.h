#pragma once

// Bibliographic records in the ISO 2709 exchange format with CNMARC tags, read into the columns
// of the pre-catalogue. Our own files hold one record per line; files written by other library
// systems put every record on one line, each ended by the record terminator 0x1D. Both are read
// record by record.
//
// Lengths and positions in the directory count bytes, so fields and subfields are cut from the
// bytes first and each value is decoded afterwards (GBK, read as GB18030): decoding the line
// first would shift every position after a Chinese character.

#include "uFormatRefusal.h"
#include "uMoney.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One record as found in a file: its bytes (without the line break or record terminator), the
// line it stands on and its place on that line (1 for the first), its number among the records
// of the file and the byte of the file it starts at.
struct TMarcChunk {
    QByteArrayView bytes;
    int line = 0;
    int indexInLine = 1;
    bool terminated = false;   // ended by 0x1D
    qint64 record = 0;         // from 1
    qint64 offset = 0;
};

// A mapped subfield: tag, subfield code and the pre-catalogue column it fills.
struct TMarcMapping {
    const char* tag;
    char code;
    QString column;
};

// The columns one record fills, in the order of TMarcReader::Columns(); a null QString for a
// subfield the record does not have.
struct TMarcBook {
    QList<QString> values;
    // The price from 010 $d: its digits and first "."; none when it has no digit.
    std::optional<TMoney> price;
};

class TMarcReader {
public:
    static constexpr char FieldTerminator = 0x1E;
    static constexpr char RecordTerminator = 0x1D;
    static constexpr char SubfieldDelimiter = 0x1F;
    static constexpr int LeaderLength = 24;
    static constexpr int EntryLength = 12;

    // The mapped subfields in the order fields are looked up.
    static const QList<TMarcMapping>& Mapping();
    // The text columns a record fills, without BookPrice (one per distinct column of Mapping()).
    static const QStringList& Columns();

    // Cuts a file into records at line breaks (a CR before the LF dropped) and at record
    // terminators; blank pieces (only bytes up to 0x20) are no record. A piece that holds more
    // than one record (a record that lost its end, its terminator among it, runs into the next)
    // is cut again where a whole record starts at its own leader: the part before becomes a
    // chunk of its own (ParseRecord refuses it unless it lost no more than its terminators), so
    // no chunk holds bytes of two records. Where no whole record follows, the piece stays one
    // chunk. A piece that holds no whole record and ends at a record terminator takes in the
    // pieces after it on its line that belong to it (a terminator stood where a byte of the
    // record did): they start no record of their own and complete the record or hold none, so a
    // damaged record is one chunk however many terminators stand in it. The chunks point into
    // `bytes`, which must outlive them.
    static void SplitRecords(QByteArrayView bytes, const std::function<void(const TMarcChunk&)>& each);

    // Reads one record; false with *refusal (the reason in the program's text, the chunk's record
    // and first byte) for a record that cannot be read whole: a short leader, bytes that do not
    // agree with the record length the leader states (when it states one: not 00000), no field
    // terminator, a directory that does not end at the base address the leader states (when it
    // states one) in whole entries, a directory without an entry or holding a record terminator or a subfield delimiter,
    // an incomplete or non-numeric directory entry, a field past the data area or not ended by the
    // field terminator exactly at the length its entry gives, a field terminator or record
    // terminator inside a field's data, bytes after the last field of a record without a stated
    // length, a value that is not GBK, a price out of range. A record at the end of its line may have lost its terminators (its
    // last field's and its own) with the line's end or its trailing blanks.
    static bool ParseRecord(const TMarcChunk& chunk, TMarcBook* book, TFormatRefusal* refusal);

    // The price rule: digits and the first "." are kept, everything else dropped ("CNY25.80" →
    // 25.8, "25.8.1" → 25.81); none without a digit; false when the amount is out of range.
    static bool PriceOf(const QString& text, std::optional<TMoney>* price);
};
