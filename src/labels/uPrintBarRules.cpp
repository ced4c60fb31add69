/*
 * Checks and builds the label runs of the label window and writes them into its work tables.
 * CheckLabelRun vets the typed numbers, and BarcodeRun expands a vetted run into codes.
 * FillBarcodes and FillSpineLabels empty the table and refill it with its controls off until the
 * fill ends. AppendReprint adds one row to whatever the table already holds, so reprints pile up
 * in one batch. Spine labels come from the book or periodical item table: the item code and its
 * three sort columns.
 */
#include "uPrintBarRules.h"

#include "uDataSet.h"
#include "uDbEngine.h"
#include "uVxMemTable.h"

namespace {
// True only for a non-empty string of ASCII 0-9; signs, spaces and full-width digits all fail.
bool digitsOnly(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// Column order matters, because appendSpine reads by position; callers append their WHERE clause
// after the trailing space.
const QString itemSelect = QStringLiteral("select Code, SortCode, SortNum, CodeSet from %1 ");

QString itemTable(bool periodicals)
{
    return periodicals ? QStringLiteral("Magzinfo") : QStringLiteral("Bookinfo");
}

// The query must stand on a row: column 0 (Code) goes to BarCode, columns 1..3 (SortCode, SortNum,
// CodeSet) go to Scode1..3.
void appendSpine(TDataSet& table, const TDbQuery& q)
{
    table.Append();
    table.FieldByName(QStringLiteral("Scode1"))->SetAsString(q.value(1).toString());
    table.FieldByName(QStringLiteral("Scode2"))->SetAsString(q.value(2).toString());
    table.FieldByName(QStringLiteral("Scode3"))->SetAsString(q.value(3).toString());
    table.FieldByName(QStringLiteral("BarCode"))->SetAsString(q.value(0).toString());
    table.Post();
}

// A closed table is opened first. A memory table is cleared in one call; any other dataset is
// cleared by deleting from its first record until it is empty.
void empty(TDataSet& table)
{
    if (!table.Active())
        table.Open();
    if (auto* mem = dynamic_cast<TVXCustomMemTable*>(&table)) {
        mem->EmptyTable();
        return;
    }
    table.First();
    while (!table.IsEmpty())
        table.Delete();
}

// Controls showing the table wait until it is filled.
struct TControlsOff {
    TDataSet& table;
    explicit TControlsOff(TDataSet& t) : table(t) { table.DisableControls(); }
    // Runs also when a fill throws; it moves to the first record before controls return, so a grid
    // shows the top of the run.
    ~TControlsOff()
    {
        table.First();
        table.EnableControls();
    }
};
} // namespace

void DefineBarcodeTable(TDataSet& table)
{
    table.FieldDefs().Add(QStringLiteral("Barcode"), ftString, LabelFieldWidth);
}

void DefineBookmarkTable(TDataSet& table)
{
    // This table spells the code field BarCode, while the bar-code table spells it Barcode; each
    // writer uses its own table's spelling.
    for (const char* name : {"Scode1", "Scode2", "Scode3", "BarCode"})
        table.FieldDefs().Add(QLatin1String(name), ftString, LabelFieldWidth);
}

QString CheckLabelRun(const QString& prefix, const QString& from, const QString& to, int quantity)
{
    if (from.isEmpty() || to.isEmpty())
        return QStringLiteral("请输入起始或终止号码！");
    if (!digitsOnly(from) || !digitsOnly(to))
        return QStringLiteral("号码必须是数字！");
    bool okFrom = false, okTo = false;
    // Parsed unsigned, then capped at qint64's maximum, so that BarcodeRun's toLongLong of a run
    // accepted here always succeeds.
    const qulonglong a = from.toULongLong(&okFrom), b = to.toULongLong(&okTo);
    if (!okFrom || !okTo || a > qulonglong(std::numeric_limits<qint64>::max()) || b > qulonglong(std::numeric_limits<qint64>::max()))
        return QStringLiteral("号码超出范围！");
    if (b < a)
        return QStringLiteral("起始号码不能大于终止号码！");
    // Equal lengths give every code the same width after padding: "0098" to "0102" passes, but
    // "98" to "102" is refused.
    if (from.size() != to.size())
        return QStringLiteral("起始号码和终止号码长度必须相等！");
    // Every code has to's length once padded, so the trimmed prefix plus that length is the
    // longest code.
    if (prefix.trimmed().size() + to.size() > LabelFieldWidth)
        return QStringLiteral("条码不能超过%1个字符！").arg(LabelFieldWidth);
    // A negative quantity counts as 0. Example: quantity 3 over 1..40000 makes 120000 labels,
    // which is above the limit and refused.
    if (qulonglong(qMax(quantity, 0)) * (b - a + 1) > qulonglong(MaxLabelsPerRun))
        return QStringLiteral("一次最多生成%1个标签！").arg(MaxLabelsPerRun);
    return {};
}

QStringList BarcodeRun(const QString& prefix, const QString& from, const QString& to, int quantity)
{
    QStringList out;
    const QString p = prefix.trimmed();
    // Valid only after CheckLabelRun; text it would refuse parses to 0 here.
    const qint64 a = from.toLongLong(), b = to.toLongLong();
    for (qint64 n = a; n <= b; ++n) {
        // Padded to from's length with zeros: prefix "A", from "0098" to "0100", quantity 2 gives
        // A0098, A0098, A0099, A0099, A0100, A0100.
        const QString number = QStringLiteral("%1").arg(n, int(from.size()), 10, QLatin1Char('0'));
        for (int i = 0; i < quantity; ++i)
            out << p + number;
    }
    return out;
}

void FillBarcodes(TDataSet& table, const QStringList& codes)
{
    // Built before emptying, so both the clearing and the appends happen with controls off; its
    // destructor runs after the loop.
    const TControlsOff off(table);
    empty(table);
    TField* f = table.FieldByName(QStringLiteral("Barcode"));
    for (const QString& code : codes) {
        table.Append();
        f->SetAsString(code);
        table.Post();
    }
}

void FillSpineLabels(TDataSet& table, TDbConnection& db, bool periodicals, const QString& prefix,
                     const QString& from, const QString& to)
{
    const TControlsOff off(table);
    empty(table);
    const QString p = prefix.trimmed();
    // The bounds are the trimmed prefix joined to each trimmed number, compared against Code; rows
    // arrive in Code order.
    auto q = db.exec(itemSelect.arg(itemTable(periodicals)) + QStringLiteral("where Code >= ? and Code <= ? order by Code"),
                     {p + from.trimmed(), p + to.trimmed()});
    while (q.next())
        appendSpine(table, q);
}

// Opens a closed table but never empties it, so each Enter adds one label to those already listed.
QString AppendReprint(TDataSet& table, TDbConnection& db, bool spine, bool periodicals, const QString& prefix,
                      const QString& code)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("请输入图书编号！");
    if (!table.Active())
        table.Open();
    if (!spine) {
        // Here the prefix is joined as given, untrimmed, and the length check covers the joined
        // code.
        const QString barcode = prefix + code;
        if (barcode.size() > LabelFieldWidth)
            return QStringLiteral("条码不能超过%1个字符！").arg(LabelFieldWidth);
        table.Append();
        table.FieldByName(QStringLiteral("Barcode"))->SetAsString(barcode);
        table.Post();
        return {};
    }
    // The spine lookup matches the code alone, without the prefix; on no match the table is left
    // unchanged.
    auto q = db.exec(itemSelect.arg(itemTable(periodicals)) + QStringLiteral("where Code = ?"), {code});
    if (!q.next())
        return QStringLiteral("没有编号为 %1 的%2！").arg(code, periodicals ? QStringLiteral("期刊") : QStringLiteral("图书"));
    appendSpine(table, q);
    return {};
}
