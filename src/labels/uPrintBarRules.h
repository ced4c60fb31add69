#pragma once

// The label rules behind the label window: runs of bar codes (a prefix and a running number,
// each repeated), spine labels of a range of items, and labels reprinted by item code. They fill
// the window's work tables; no widgets.

#include <QString>
#include <QStringList>

class TDataSet;
class TDbConnection;

// Work-table fields are as wide as item codes.
constexpr int LabelFieldWidth = 30;
// At most this many labels in one run, so a slip of the finger cannot make millions.
constexpr int MaxLabelsPerRun = 100000;

// The work tables: TblBarcode (Barcode) and TblBookmark (Scode1, Scode2, Scode3, BarCode).
void DefineBarcodeTable(TDataSet& table);
void DefineBookmarkTable(TDataSet& table);

// The checks of a run, in order: both numbers given, digits only, start not above the end,
// equal lengths; then the limits (64 bits, 30 characters a code, the labels of one run).
// Empty when the run may be made, else the message to show.
QString CheckLabelRun(const QString& prefix, const QString& from, const QString& to, int quantity = 1);

// The codes of a checked run: each number from `from` to `to`, zero-padded to the length of
// `from`, after the trimmed prefix, `quantity` times each.
QStringList BarcodeRun(const QString& prefix, const QString& from, const QString& to, int quantity);

// Empties `table` and appends the codes.
void FillBarcodes(TDataSet& table, const QStringList& codes);

// Empties `table` and appends the spine labels of the items whose codes lie between
// prefix + from and prefix + to, in code order, each with its item code. `periodicals` reads
// Magzinfo instead of Bookinfo.
void FillSpineLabels(TDataSet& table, TDbConnection& db, bool periodicals, const QString& prefix,
                     const QString& from, const QString& to);

// Appends the label of one item code: a bar code (prefix + code) or the spine label of the
// item. Empty when appended, else the message (an unknown item appends nothing).
QString AppendReprint(TDataSet& table, TDbConnection& db, bool spine, bool periodicals, const QString& prefix,
                      const QString& code);
