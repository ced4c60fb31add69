/*
 * Keeps a sparse sheet in memory and turns it into an .xlsx workbook only when Save runs. Cells
 * sit in a map keyed by (row, column), and formats are interned into one list whose index 0 is the
 * default. Goto and Select move the active cell, the Set* calls create cells and re-intern their
 * formats, and MergeSelection records ranges. Save passes write to SaveFileThrough with
 * zipComplete as its check. write emits the cells in row-then-column order, makes a workbook
 * format the first time each index is used, and applies the merges last.
 */
#include "uSheet.h"

#include "uMoney.h"
#include "uSaveFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <xlsxwriter.h>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {
// Whole numbers beyond this many digits lose digits as a workbook's doubles.
constexpr qlonglong MaxExactInteger = 999999999999999LL;

// Only the three palette indexes the exports use have a colour; any other index, scNone included,
// gives LXW_COLOR_UNSET.
lxw_color_t paletteColour(int index)
{
    switch (index) {
    case scBlue: return 0x0000FF;
    case scSilver: return 0xC0C0C0;
    case scPeach: return 0xFFCC99;
    default: return LXW_COLOR_UNSET;
    }
}

// saGeneral, and the vertical constants, give LXW_ALIGN_NONE, which workbookFormat takes as "leave
// alignment unset".
uint8_t horizontalAlign(int a)
{
    switch (a) {
    case saCenter: return LXW_ALIGN_CENTER;
    case saLeft: return LXW_ALIGN_LEFT;
    case saRight: return LXW_ALIGN_RIGHT;
    default: return LXW_ALIGN_NONE;
    }
}

// saCenter serves both directions; here saLeft and saRight fall to LXW_ALIGN_NONE.
uint8_t verticalAlign(int a)
{
    switch (a) {
    case saCenter: return LXW_ALIGN_VERTICAL_CENTER;
    case saBottom: return LXW_ALIGN_VERTICAL_BOTTOM;
    case saTop: return LXW_ALIGN_VERTICAL_TOP;
    default: return LXW_ALIGN_NONE;
    }
}

// Buckets formats in m_formatIndex; equal formats hash alike, and intern settles collisions by
// comparing with ==.
size_t formatHash(const TSheetFormat& f)
{
    return qHashMulti(0, f.bold, f.fontSize, f.fontColour, f.fillColour, f.horizontal, f.vertical, f.border,
                      f.numberFormat);
}

// Whether the zip package at path is whole: its end record is where the file ends and its
// central directory ends where that record begins.
bool zipComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    constexpr qint64 EndRecord = 22;
    // The end record is 22 bytes plus a comment of at most 0xFFFF bytes, so only that much of the
    // tail is read; a smaller file is read whole.
    const qint64 tailSize = std::min<qint64>(size, EndRecord + 0xFFFF);
    if (tailSize < EndRecord || !f.seek(size - tailSize))
        return false;
    const QByteArray tail = f.read(tailSize);
    // Scans backwards from the last offset where a whole record fits, so the record nearest the
    // end is tried first.
    for (qsizetype at = tail.size() - EndRecord; at >= 0; --at) {
        const char* r = tail.constData() + at;
        if (std::memcmp(r, "PK\x05\x06", 4) != 0)
            continue;
        const quint16 comment = qFromLittleEndian<quint16>(r + 20);
        // The comment length at offset 20 must reach exactly to the end of the file; signature
        // bytes met elsewhere fail this and the scan goes on.
        if (at + EndRecord + comment != tail.size())
            continue;
        const quint32 directorySize = qFromLittleEndian<quint32>(r + 12);
        const quint32 directoryStart = qFromLittleEndian<quint32>(r + 16);
        // Offsets 12 and 16 hold the directory's size and start; size - tailSize + at is the
        // record's offset in the file. Example: a 1000-byte file has its record at 978, so a
        // directory starting at 900 with size 78 passes.
        return qint64(directoryStart) + directorySize == size - tailSize + at;
    }
    return false;
}

// Adds a new workbook format on every call; write calls it once per format index that cells use.
lxw_format* workbookFormat(lxw_workbook* book, const TSheetFormat& f)
{
    lxw_format* x = workbook_add_format(book);
    if (f.bold)
        format_set_bold(x);
    if (f.fontSize > 0)
        format_set_font_size(x, f.fontSize);
    if (f.fontColour != scNone)
        format_set_font_color(x, paletteColour(f.fontColour));
    if (f.fillColour != scNone) {
        format_set_pattern(x, LXW_PATTERN_SOLID);
        format_set_bg_color(x, paletteColour(f.fillColour));
    }
    if (const uint8_t h = horizontalAlign(f.horizontal); h != LXW_ALIGN_NONE)
        format_set_align(x, h);
    if (const uint8_t v = verticalAlign(f.vertical); v != LXW_ALIGN_NONE)
        format_set_align(x, v);
    if (f.border)
        format_set_border(x, LXW_BORDER_THIN);
    if (!f.numberFormat.isEmpty())
        format_set_num_format(x, f.numberFormat.toUtf8().constData());
    return x;
}

// Dates outside years 1900 to 9999 are written as text by write.
bool dateFits(const QDate& d)
{
    return d.isValid() && d.year() >= 1900 && d.year() <= 9999;
}

// Milliseconds become fractional seconds: 12:30:05.250 gives second 5.25.
lxw_datetime toLxw(const QDate& d, const QTime& t = QTime(0, 0))
{
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

} // namespace

// Letters are a base-26 count with no zero digit, hence n - 1 at each step. Example: 28 gives (27
// % 26) = 'B', then n = 1 gives 'A', so "AB"; 16384 gives "XFD".
QString TSheet::ColumnLetters(int column)
{
    if (column < 1 || column > MaxColumns)
        return {};
    QString out;
    for (int n = column; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

// The pattern allows "ZZZ9999999", so the parsed numbers are still checked against the sheet's
// limits: "XFE1" or "A0" is false. *row and *column are written only on success.
bool TSheet::ParseCell(const QString& ref, int* row, int* column)
{
    static const QRegularExpression re(u"^([A-Za-z]{1,3})([0-9]{1,7})$"_s);
    const auto m = re.match(ref.trimmed());
    if (!m.hasMatch())
        return false;
    int c = 0;
    for (const QChar ch : m.captured(1))
        c = c * 26 + (ch.toUpper().unicode() - u'A' + 1);
    const int r = m.captured(2).toInt();
    if (r < 1 || r > MaxRows || c < 1 || c > MaxColumns)
        return false;
    *row = r;
    *column = c;
    return true;
}

// The match is case-insensitive ("r3c2"); the range check is left to Goto(int, int), which keeps
// the active cell on failure.
bool TSheet::Goto(const QString& reference)
{
    static const QRegularExpression re(u"^R([0-9]{1,7})C([0-9]{1,5})$"_s, QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(reference.trimmed());
    return m.hasMatch() && Goto(m.captured(1).toInt(), m.captured(2).toInt());
}

bool TSheet::Goto(int row, int column)
{
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        return false;
    m_row = row;
    m_column = column;
    return true;
}

// Returns the cell, creating an empty one (null value, format 0) when absent. Map nodes stay put
// on insert, so m_lastCell stays valid and a repeat call on the same cell skips the lookup.
TSheet::Cell& TSheet::cell(int row, int column)
{
    const std::pair<int, int> key{row, column};
    if (m_lastCell != m_cells.end() && m_lastCell->first == key)
        return m_lastCell->second;
    // Cells mostly come row by row, left to right: a new last cell goes in at the end.
    if (m_cells.empty() || m_cells.rbegin()->first < key)
        m_lastCell = m_cells.emplace_hint(m_cells.end(), key, Cell());
    else
        m_lastCell = m_cells.try_emplace(key).first;
    return m_lastCell->second;
}

// An index that FormatIndex never gave is ignored, and no cell is created for it.
void TSheet::SetFormatIndex(int index)
{
    if (index >= 0 && index < int(m_formats.size()))
        cell(m_row, m_column).format = index;
}

// A null value still creates the cell; write then writes it blank with its format.
void TSheet::SetValue(const QVariant& value)
{
    cell(m_row, m_column).value = value;
}

// Reads without creating cells, unlike cell().
QVariant TSheet::Value(int row, int column) const
{
    const auto it = m_cells.find({row, column});
    return it == m_cells.end() ? QVariant() : it->second.value;
}

// Indexes only grow, since m_formats is never shrunk or reordered, so indexes stored in cells stay
// valid.
int TSheet::intern(const TSheetFormat& format)
{
    auto& bucket = m_formatIndex[formatHash(format)];
    for (const int i : bucket)
        if (m_formats[size_t(i)] == format)
            return i;
    m_formats.push_back(format);
    bucket.push_back(int(m_formats.size()) - 1);
    return bucket.back();
}

// Edits a copy of the cell's current format and interns the result. A result equal to the default
// goes back to 0, so no copy of the default is added.
void TSheet::change(Cell& c, const std::function<void(TSheetFormat&)>& change)
{
    TSheetFormat f = m_formats[size_t(c.format)];
    change(f);
    c.format = f == TSheetFormat() ? 0 : intern(f);
}

void TSheet::SetFormat(const std::function<void(TSheetFormat&)>& change)
{
    this->change(cell(m_row, m_column), change);
}

TSheetFormat TSheet::CellFormat(int row, int column) const
{
    const auto it = m_cells.find({row, column});
    return it == m_cells.end() ? TSheetFormat() : m_formats[size_t(it->second.format)];
}

// Keyed by the active column; a later call on the same column replaces the width.
void TSheet::SetColumnWidth(double width)
{
    m_widths[m_column] = width;
}

void TSheet::SetRowHeight(double height)
{
    m_heights[m_row] = height;
}

// The selection is cleared first, so every failure leaves it empty. Example: "C4:A1" is ordered to
// rows 1 to 4 and columns 1 to 3, and A1 becomes active; "A1:B2:C3" is false.
bool TSheet::Select(const QString& range)
{
    m_selection = Range();
    const QStringList parts = range.split(u':');
    if (parts.size() > 2)
        return false;
    Range r;
    if (!ParseCell(parts.first(), &r.top, &r.left))
        return false;
    r.bottom = r.top;
    r.right = r.left;
    if (parts.size() == 2 && !ParseCell(parts.last(), &r.bottom, &r.right))
        return false;
    if (r.bottom < r.top)
        std::swap(r.bottom, r.top);
    if (r.right < r.left)
        std::swap(r.right, r.left);
    m_selection = r;
    m_row = r.top;
    m_column = r.left;
    return true;
}

// Creates every cell of the selection, empty ones too, so an empty bordered range is written as
// bordered blanks.
void TSheet::SetSelectionFormat(const std::function<void(TSheetFormat&)>& change)
{
    if (!m_selection.valid())
        return;
    for (int r = m_selection.top; r <= m_selection.bottom; ++r)
        for (int c = m_selection.left; c <= m_selection.right; ++c)
            this->change(cell(r, c), change);
}

void TSheet::SetSelectionBorders()
{
    SetSelectionFormat([](TSheetFormat& f) { f.border = true; });
}

// A one-cell selection is not merged.
void TSheet::MergeSelection()
{
    if (!m_selection.valid())
        return;
    if (m_selection.top == m_selection.bottom && m_selection.left == m_selection.right)
        return;
    // A new merge takes the place of those it overlaps, as in the office program.
    std::erase_if(m_merges, [this](const Range& m) {
        // Two ranges overlap unless one lies wholly above, below, left or right of the other:
        // A1:B2 is dropped by a new B2:C3.
        return !(m.bottom < m_selection.top || m.top > m_selection.bottom || m.right < m_selection.left
                 || m.left > m_selection.right);
    });
    m_merges.push_back(m_selection);
}

int TSheet::RowCount() const
{
    // The map orders by row first, so the last key has the largest row; ColumnCount has to scan
    // every cell.
    return m_cells.empty() ? 0 : m_cells.rbegin()->first.first;
}

int TSheet::ColumnCount() const
{
    int n = 0;
    for (const auto& [key, c] : m_cells)
        n = std::max(n, key.second);
    return n;
}

bool TSheet::Save(const QString& fileName, QString* error, const QString& sheetName, TFileAccess access)
{
    if (fileName.isEmpty()) {
        if (error)
            *error = u"文件名不能为空"_s;
        return false;
    }
    // libxlsxwriter writes the workbook at a path of its own: a temporary file beside the
    // target, checked whole before it takes the target's place.
    TPathSave how;
    how.access = access;
    how.write = [&](const QString& path) { return write(path, sheetName); };
    how.check = &zipComplete;
    TSaveError failure;
    if (SaveFileThrough(fileName, how, &failure))
        return true;
    if (error)
        *error = failure.cause;
    return false;
}

bool TSheet::write(const QString& path, const QString& sheetName)
{
    // Reset here, so CutCells and FormatCount describe this write alone, even a failed one.
    m_cutCells = 0;
    m_formatCount = 0;
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    // A null name leaves the sheet's name to libxlsxwriter.
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.isEmpty() ? nullptr : sheetName.toUtf8().constData());
    if (!sheet) {
        workbook_close(book);
        return false;
    }
    // The workbook formats of the formats cells use, made once each.
    std::vector<lxw_format*> formats(m_formats.size(), nullptr);
    auto formatOf = [&](int index) {
        if (index == 0)
            return static_cast<lxw_format*>(nullptr);
        if (!formats[size_t(index)]) {
            formats[size_t(index)] = workbookFormat(book, m_formats[size_t(index)]);
            ++m_formatCount;
        }
        return formats[size_t(index)];
    };

    // Widths and heights are kept 1-based; libxlsxwriter counts from 0.
    for (const auto& [column, width] : m_widths)
        worksheet_set_column(sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr);
    for (const auto& [row, height] : m_heights)
        worksheet_set_row(sheet, lxw_row_t(row - 1), height, nullptr);

    auto writeCell = [&](int row, int column, const Cell& c) -> lxw_error {
        const lxw_row_t r = lxw_row_t(row - 1);
        const lxw_col_t col = lxw_col_t(column - 1);
        lxw_format* fmt = formatOf(c.format);
        const QVariant& v = c.value;
        // Cuts to MaxTextLength UTF-16 units; when the cut leaves a lone high surrogate, that unit
        // goes too, so the text keeps 32766 units.
        auto text = [&](QString s) {
            if (s.size() > MaxTextLength) {
                s.truncate(MaxTextLength);
                if (s.at(s.size() - 1).isHighSurrogate())
                    s.chop(1);
                ++m_cutCells;
            }
            return worksheet_write_string(sheet, r, col, s.toUtf8().constData(), fmt);
        };
        // Blank, but with its format, so an empty cell keeps its borders and fill.
        if (!v.isValid() || v.isNull())
            return worksheet_write_blank(sheet, r, col, fmt);
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            return worksheet_write_boolean(sheet, r, col, v.toBool(), fmt);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            return worksheet_write_number(sheet, r, col, v.toDouble(), fmt);
        case QMetaType::LongLong: {
            const qlonglong n = v.toLongLong();
            // Beyond 15 digits a double loses digits, so 1234567890123456 is written as text to
            // keep each one.
            if (n > MaxExactInteger || n < -MaxExactInteger)
                return text(QString::number(n));
            return worksheet_write_number(sheet, r, col, double(n), fmt);
        }
        case QMetaType::ULongLong: {
            const qulonglong n = v.toULongLong();
            if (n > qulonglong(MaxExactInteger))
                return text(QString::number(n));
            return worksheet_write_number(sheet, r, col, double(n), fmt);
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // NaN and infinities have no workbook number and go in as their text.
            if (!std::isfinite(d))
                return text(v.toString());
            return worksheet_write_number(sheet, r, col, d, fmt);
        }
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (!dateFits(d))
                return text(d.toString(u"yyyy-MM-dd"_s));
            lxw_datetime dt = toLxw(d);
            return worksheet_write_datetime(sheet, r, col, &dt, fmt);
        }
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            if (!dateFits(t.date()))
                return text(t.toString(u"yyyy-MM-dd hh:mm:ss"_s));
            lxw_datetime dt = toLxw(t.date(), t.time());
            return worksheet_write_datetime(sheet, r, col, &dt, fmt);
        }
        default:
            break;
        }
        // TMoney has no built-in type id, so it is checked after the switch; any other type is
        // written as its text.
        if (v.metaType() == QMetaType::fromType<TMoney>())
            return worksheet_write_number(sheet, r, col, v.value<TMoney>().toDouble(), fmt);
        return text(v.toString());
    };

    lxw_error err = LXW_NO_ERROR;
    // Map order writes row by row, left to right; the first library error stops the loop.
    for (const auto& [key, c] : m_cells) {
        err = writeCell(key.first, key.second, c);
        if (err != LXW_NO_ERROR)
            break;
    }
    for (const Range& m : m_merges) {
        if (err != LXW_NO_ERROR)
            break;
        // The merged cell shows the first value of the range (row by row), so a title or footer
        // written beside the range's first cell is kept; it keeps the first cell's format.
        Cell first;
        // The format comes from the range's first cell even when the value is found elsewhere.
        // Example: A1:C1 with A1 empty and B1 "Total" shows "Total" in A1's format.
        if (const auto it = m_cells.find({m.top, m.left}); it != m_cells.end())
            first.format = it->second.format;
        // The row condition stops once a value is found; the inner break ends the row it is found
        // in.
        for (int r = m.top; r <= m.bottom && first.value.isNull(); ++r)
            for (int c = m.left; c <= m.right; ++c)
                if (const auto it = m_cells.find({r, c}); it != m_cells.end() && !it->second.value.isNull()) {
                    first.value = it->second.value;
                    break;
                }
        // The merge blanks its cells; the value is written again over the first.
        err = worksheet_merge_range(sheet, lxw_row_t(m.top - 1), lxw_col_t(m.left - 1), lxw_row_t(m.bottom - 1),
                                    lxw_col_t(m.right - 1), "", formatOf(first.format));
        if (err == LXW_NO_ERROR)
            err = writeCell(m.top, m.left, first);
    }
    // Called even after an error, so the file is always closed; the write succeeds only if the
    // cells and the close both succeed.
    const lxw_error closed = workbook_close(book);
    return err == LXW_NO_ERROR && closed == LXW_NO_ERROR;
}
