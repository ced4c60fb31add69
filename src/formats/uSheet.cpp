/*
 * Writes a one-sheet .xlsx workbook through libxlsxwriter, in two ways. TSheet keeps every cell in
 * a map ordered by row, then column, and writes them all when saved. TSheetStream holds only the
 * current row and writes it once a later row begins, with the workbook in constant-memory mode.
 * Both hand their cells, formats and merges to TXlsxBook, which turns each QVariant into a
 * workbook value and makes each format a cell uses once. Saving goes through SaveFileThrough: the
 * writer fills the path the save routine gives it, and zipComplete checks the package before it
 * takes the target's place. Format index 0 stands for the default format, for which no workbook
 * format is made.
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

// Any index other than the three named colours gives LXW_COLOR_UNSET.
lxw_color_t paletteColour(int index)
{
    switch (index) {
    case scBlue: return 0x0000FF;
    case scSilver: return 0xC0C0C0;
    case scPeach: return 0xFFCC99;
    default: return LXW_COLOR_UNSET;
    }
}

// Any other value gives LXW_ALIGN_NONE, which workbookFormat leaves unset.
uint8_t horizontalAlign(int a)
{
    switch (a) {
    case saCenter: return LXW_ALIGN_CENTER;
    case saLeft: return LXW_ALIGN_LEFT;
    case saRight: return LXW_ALIGN_RIGHT;
    default: return LXW_ALIGN_NONE;
    }
}

uint8_t verticalAlign(int a)
{
    switch (a) {
    case saCenter: return LXW_ALIGN_VERTICAL_CENTER;
    case saBottom: return LXW_ALIGN_VERTICAL_BOTTOM;
    case saTop: return LXW_ALIGN_VERTICAL_TOP;
    default: return LXW_ALIGN_NONE;
    }
}

// Formats that agree in all these fields land in the same bucket of m_formatIndex; intern then
// compares them whole.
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
    // The end record is 22 bytes plus a comment of at most 0xFFFF bytes, so it lies within the
    // last 65557 bytes of the file; a smaller file is read whole.
    const qint64 size = f.size();
    constexpr qint64 EndRecord = 22;
    const qint64 tailSize = std::min<qint64>(size, EndRecord + 0xFFFF);
    if (tailSize < EndRecord || !f.seek(size - tailSize))
        return false;
    const QByteArray tail = f.read(tailSize);
    // Scans backward from the last place a whole end record fits, so the record nearest the file's
    // end is tried first.
    for (qsizetype at = tail.size() - EndRecord; at >= 0; --at) {
        const char* r = tail.constData() + at;
        if (std::memcmp(r, "PK\x05\x06", 4) != 0)
            continue;
        const quint16 comment = qFromLittleEndian<quint16>(r + 20);
        // A signature that does not reach exactly to the file's end with its comment is taken as
        // bytes inside the comment or the data, and the scan goes on.
        if (at + EndRecord + comment != tail.size())
            continue;
        const quint32 directorySize = qFromLittleEndian<quint32>(r + 12);
        const quint32 directoryStart = qFromLittleEndian<quint32>(r + 16);
        // The position is counted from the file's start: in a 1000-byte file read whole, a record
        // found at 978 with no comment passes only when directory start plus directory size is
        // 978.
        return qint64(directoryStart) + directorySize == size - tailSize + at;
    }
    return false;
}

lxw_format* workbookFormat(lxw_workbook* book, const TSheetFormat& f)
{
    // Only the properties that differ from the default are set, so a default TSheetFormat gives a
    // format with nothing set.
    lxw_format* x = workbook_add_format(book);
    if (f.bold)
        format_set_bold(x);
    if (f.fontSize > 0)
        format_set_font_size(x, f.fontSize);
    if (f.fontColour != scNone)
        format_set_font_color(x, paletteColour(f.fontColour));
    // The background colour shows only with a fill pattern, hence the solid pattern first.
    if (f.fillColour != scNone) {
        format_set_pattern(x, LXW_PATTERN_SOLID);
        format_set_bg_color(x, paletteColour(f.fillColour));
    }
    // Horizontal and vertical alignment are both set through format_set_align; the second call
    // adds to the first.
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

bool dateFits(const QDate& d)
{
    // Only years from 1900 to 9999 are written as workbook dates; others fall back to text in
    // write.
    return d.isValid() && d.year() >= 1900 && d.year() <= 9999;
}

lxw_datetime toLxw(const QDate& d, const QTime& t = QTime(0, 0))
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    // Milliseconds become a fraction of the second: 12:30:05.250 gives 5.25 seconds.
    return lxw_datetime{year, month, day, t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

} // namespace

// A workbook of one sheet being written at a path, with the formats its cells use made once each
// and the cell writing both kinds of sheet share.
struct TXlsxBook {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    // A reference, so formats interned after the book was made are still seen; format() resizes
    // made to match.
    const std::vector<TSheetFormat>& formats;   // the sheet's, which may grow as it is filled
    std::vector<lxw_format*> made;              // by format index, null until used
    int cutCells = 0;
    int formatCount = 0;
    lxw_error error = LXW_NO_ERROR;             // the first failure

    TXlsxBook(const QString& path, const QString& sheetName, bool constantMemory, const std::vector<TSheetFormat>& f)
        : formats(f)
    {
        lxw_workbook_options options{};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (book)
            sheet = workbook_add_worksheet(book, sheetName.isEmpty() ? nullptr : sheetName.toUtf8().constData());
    }
    TXlsxBook(const TXlsxBook&) = delete;
    TXlsxBook& operator=(const TXlsxBook&) = delete;
    ~TXlsxBook()
    {
        // A book left unfinished (its writer failed) is still closed, so that its temporary
        // files go; the save routine removes what it wrote.
        if (book)
            workbook_close(book);
    }

    // Stays false from the first failure noted on, so cell and merge stop writing.
    bool ok() const { return sheet && error == LXW_NO_ERROR; }

    lxw_format* format(int index)
    {
        // Index 0 and any out-of-range index give null, the workbook's default format, so no
        // format is made for them.
        if (index <= 0 || index >= int(formats.size()))
            return nullptr;
        // The sheet's format list may have grown since the last call, so the cache grows with it.
        if (made.size() < formats.size())
            made.resize(formats.size(), nullptr);
        lxw_format*& x = made[size_t(index)];
        if (!x) {
            x = workbookFormat(book, formats[size_t(index)]);
            ++formatCount;
        }
        return x;
    }

    void note(lxw_error e)
    {
        if (error == LXW_NO_ERROR)
            error = e;
    }

    // Columns and rows count from 1 here and from 0 in libxlsxwriter.
    void width(int column, double w)
    {
        if (sheet)
            note(worksheet_set_column(sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), w, nullptr));
    }

    void height(int row, double h)
    {
        if (sheet)
            note(worksheet_set_row(sheet, lxw_row_t(row - 1), h, nullptr));
    }

    lxw_error text(lxw_row_t r, lxw_col_t col, const QString& s, lxw_format* fmt)
    {
        // A longer text is cut to MaxTextLength units and counted in cutCells, which the sheets
        // report after closing.
        if (s.size() <= TSheetCells::MaxTextLength)
            return worksheet_write_string(sheet, r, col, s.toUtf8().constData(), fmt);
        QString cut = s.left(TSheetCells::MaxTextLength);
        // If the cut falls between the two halves of a surrogate pair, the lone first half is
        // dropped too, so the cell holds one unit less.
        if (cut.at(cut.size() - 1).isHighSurrogate())
            cut.chop(1);
        ++cutCells;
        return worksheet_write_string(sheet, r, col, cut.toUtf8().constData(), fmt);
    }

    lxw_error write(lxw_row_t r, lxw_col_t col, const QVariant& v, lxw_format* fmt)
    {
        // An invalid or null value still writes a blank cell, so the cell's format is kept.
        if (!v.isValid() || v.isNull())
            return worksheet_write_blank(sheet, r, col, fmt);
        switch (v.metaType().id()) {
        case QMetaType::QString:
            return text(r, col, *static_cast<const QString*>(v.constData()), fmt);
        case QMetaType::Bool:
            return worksheet_write_boolean(sheet, r, col, v.toBool(), fmt);
        case QMetaType::Int:
            return worksheet_write_number(sheet, r, col, v.toInt(), fmt);
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            // These are widened to double, which holds them exactly.
            return worksheet_write_number(sheet, r, col, v.toDouble(), fmt);
        case QMetaType::LongLong: {
            const qlonglong n = v.toLongLong();
            // Beyond 15 digits a double loses digits, so such whole numbers are written as text:
            // 1234567890123456 stays exact as a string.
            if (n > MaxExactInteger || n < -MaxExactInteger)
                return text(r, col, QString::number(n), fmt);
            return worksheet_write_number(sheet, r, col, double(n), fmt);
        }
        case QMetaType::ULongLong: {
            const qulonglong n = v.toULongLong();
            if (n > qulonglong(MaxExactInteger))
                return text(r, col, QString::number(n), fmt);
            return worksheet_write_number(sheet, r, col, double(n), fmt);
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // Infinity and NaN are no workbook number and go in as their text.
            if (!std::isfinite(d))
                return text(r, col, v.toString(), fmt);
            return worksheet_write_number(sheet, r, col, d, fmt);
        }
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            // A date out of range is written as text in yyyy-MM-dd form, not as a serial number.
            if (!dateFits(d))
                return text(r, col, d.toString(u"yyyy-MM-dd"_s), fmt);
            lxw_datetime dt = toLxw(d);
            return worksheet_write_datetime(sheet, r, col, &dt, fmt);
        }
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            if (!dateFits(t.date()))
                return text(r, col, t.toString(u"yyyy-MM-dd hh:mm:ss"_s), fmt);
            lxw_datetime dt = toLxw(t.date(), t.time());
            return worksheet_write_datetime(sheet, r, col, &dt, fmt);
        }
        default:
            break;
        }
        // TMoney is a registered type, not a fixed metatype id, so it is checked after the switch;
        // any other type ends as its toString text.
        if (v.metaType() == QMetaType::fromType<TMoney>())
            return worksheet_write_number(sheet, r, col, v.value<TMoney>().toDouble(), fmt);
        return text(r, col, v.toString(), fmt);
    }

    // A cell (row and column from 1) with its value and format.
    void cell(int row, int column, const QVariant& value, int formatIndex)
    {
        if (ok())
            note(write(lxw_row_t(row - 1), lxw_col_t(column - 1), value, format(formatIndex)));
    }

    // A merged range showing `shown` in the format `formatIndex`: the merge blanks its cells and
    // the value is written again over the first.
    void merge(int top, int left, int bottom, int right, const QVariant& shown, int formatIndex)
    {
        if (!ok())
            return;
        note(worksheet_merge_range(sheet, lxw_row_t(top - 1), lxw_col_t(left - 1), lxw_row_t(bottom - 1),
                                   lxw_col_t(right - 1), "", format(formatIndex)));
        // The merge is written first and blanks the range, so the value must come after it.
        cell(top, left, shown, formatIndex);
    }

    // Writes the workbook; false when anything failed on the way.
    bool close()
    {
        if (!book)
            return false;
        // The book is cleared at once so the destructor does not close it a second time.
        const lxw_error closed = workbook_close(book);
        book = nullptr;
        return sheet && error == LXW_NO_ERROR && closed == LXW_NO_ERROR;
    }
};

TSheetCells::~TSheetCells() = default;

QString TSheetCells::ColumnLetters(int column)
{
    // Letters are a bijective base-26 number: 28 gives (27 % 26)=1 → "B", then n=1 gives "A", so
    // "AB"; 0 or past MaxColumns gives an empty string.
    if (column < 1 || column > MaxColumns)
        return {};
    QString out;
    for (int n = column; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

bool TSheetCells::ParseCell(const QString& ref, int* row, int* column)
{
    // Letters in either case and surrounding blanks are accepted; "ab12" gives column 1·26+2=28,
    // row 12.
    static const QRegularExpression re(u"^([A-Za-z]{1,3})([0-9]{1,7})$"_s);
    const auto m = re.match(ref.trimmed());
    if (!m.hasMatch())
        return false;
    int c = 0;
    for (const QChar ch : m.captured(1))
        c = c * 26 + (ch.toUpper().unicode() - u'A' + 1);
    const int r = m.captured(2).toInt();
    // The regex allows up to ZZZ and 9999999, so the sheet's limits are checked here.
    if (r < 1 || r > MaxRows || c < 1 || c > MaxColumns)
        return false;
    *row = r;
    *column = c;
    return true;
}

bool TSheetCells::Goto(const QString& reference)
{
    // R1C1 form, case-insensitive; the numbers are checked by Goto(int, int).
    static const QRegularExpression re(u"^R([0-9]{1,7})C([0-9]{1,5})$"_s, QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(reference.trimmed());
    return m.hasMatch() && Goto(m.captured(1).toInt(), m.captured(2).toInt());
}

bool TSheetCells::Goto(int row, int column)
{
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        return false;
    m_row = row;
    m_column = column;
    return true;
}

TSheet::Cell& TSheet::cell(int row, int column)
{
    const std::pair<int, int> key{row, column};
    // Repeated calls for the same cell skip the map lookup; map iterators stay valid across
    // insertions, so the cached one can be kept.
    if (m_lastCell != m_cells.end() && m_lastCell->first == key)
        return m_lastCell->second;
    // Cells mostly come row by row, left to right: a new last cell goes in at the end.
    if (m_cells.empty() || m_cells.rbegin()->first < key)
        m_lastCell = m_cells.emplace_hint(m_cells.end(), key, Cell());
    else
        m_lastCell = m_cells.try_emplace(key).first;
    return m_lastCell->second;
}

void TSheet::SetFormatIndex(int index)
{
    // An index outside the interned formats is ignored and creates no cell.
    if (index >= 0 && index < int(m_formats.size()))
        cell(m_row, m_column).format = index;
}

void TSheet::SetValue(const QVariant& value)
{
    cell(m_row, m_column).value = value;
}

void TSheet::SetCell(QVariant&& value, int formatIndex)
{
    Cell& c = cell(m_row, m_column);
    c.value = std::move(value);
    if (formatIndex >= 0 && formatIndex < int(m_formats.size()))
        c.format = formatIndex;
}

QVariant TSheet::Value(int row, int column) const
{
    const auto it = m_cells.find({row, column});
    return it == m_cells.end() ? QVariant() : it->second.value;
}

int TSheetCells::intern(const TSheetFormat& format)
{
    // Equal formats always get the same index, so cells that share a format share one workbook
    // format when written.
    auto& bucket = m_formatIndex[formatHash(format)];
    for (const int i : bucket)
        if (m_formats[size_t(i)] == format)
            return i;
    m_formats.push_back(format);
    bucket.push_back(int(m_formats.size()) - 1);
    return bucket.back();
}

void TSheet::change(Cell& c, const std::function<void(TSheetFormat&)>& change)
{
    TSheetFormat f = m_formats[size_t(c.format)];
    change(f);
    // The change is made on a copy; a result equal to the default goes back to index 0 rather than
    // being interned.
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

void TSheet::SetColumnWidth(double width)
{
    // Widths and heights are kept by column and row number and applied before any cell is written.
    m_widths[m_column] = width;
}

void TSheet::SetRowHeight(double height)
{
    m_heights[m_row] = height;
}

bool TSheetCells::Select(const QString& range)
{
    // The selection is cleared first, so a range that fails to parse leaves none.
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
    // Corners given in any order are sorted: "C5:A1" selects A1:C5.
    if (r.bottom < r.top)
        std::swap(r.bottom, r.top);
    if (r.right < r.left)
        std::swap(r.right, r.left);
    m_selection = r;
    // The current cell moves to the range's top-left, where SetValue writes next.
    m_row = r.top;
    m_column = r.left;
    return true;
}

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

void TSheet::MergeSelection()
{
    if (!m_selection.valid())
        return;
    // A single cell is no merge.
    if (m_selection.top == m_selection.bottom && m_selection.left == m_selection.right)
        return;
    // A new merge takes the place of those it overlaps, as in the office program.
    std::erase_if(m_merges, [this](const Range& m) {
        // Two ranges overlap unless one lies wholly above, below, left or right of the other.
        return !(m.bottom < m_selection.top || m.top > m_selection.bottom || m.right < m_selection.left
                 || m.left > m_selection.right);
    });
    m_merges.push_back(m_selection);
}

int TSheet::RowCount() const
{
    // Keys are ordered by row first, so the last key holds the highest row.
    return m_cells.empty() ? 0 : m_cells.rbegin()->first.first;
}

int TSheet::ColumnCount() const
{
    // The highest column may be in any row, so every cell is scanned.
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
    // The save routine calls this with its own temporary path, not fileName.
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
    // The counts describe the last writing only and are set from the book after it closes.
    m_cutCells = 0;
    m_formatCount = 0;
    TXlsxBook book(path, sheetName, false, m_formats);
    if (!book.ok())
        return false;
    for (const auto& [column, width] : m_widths)
        book.width(column, width);
    for (const auto& [row, height] : m_heights)
        book.height(row, height);
    // Map order writes cells row by row, left to right; the loop stops at the first failure.
    for (const auto& [key, c] : m_cells) {
        book.cell(key.first, key.second, c.value, c.format);
        if (!book.ok())
            break;
    }
    for (const Range& m : m_merges) {
        // The merged cell shows the first value of the range (row by row), so a title or footer
        // written beside the range's first cell is kept; it keeps the first cell's format.
        Cell first;
        if (const auto it = m_cells.find({m.top, m.left}); it != m_cells.end())
            first.format = it->second.format;
        // The break leaves only the inner loop; the outer loop ends because first.value is no
        // longer null.
        for (int r = m.top; r <= m.bottom && first.value.isNull(); ++r)
            for (int c = m.left; c <= m.right; ++c)
                if (const auto it = m_cells.find({r, c}); it != m_cells.end() && !it->second.value.isNull()) {
                    first.value = it->second.value;
                    break;
                }
        // A merge whose range holds no value shows a blank cell in the top-left cell's format.
        book.merge(m.top, m.left, m.bottom, m.right, first.value, first.format);
    }
    const bool ok = book.close();
    m_cutCells = book.cutCells;
    m_formatCount = book.formatCount;
    return ok;
}

// ---- TSheetStream ----------------------------------------------------------------------------

TSheetStream::TSheetStream(const QString& path, const QString& sheetName)
    : m_book(std::make_unique<TXlsxBook>(path, sheetName, true, m_formats))
{
}

TSheetStream::~TSheetStream() = default;

// The caller's fill callback writes the cells; cutCells is reported whether or not the save
// succeeds.
bool TSheetStream::Save(const QString& fileName, const std::function<void(TSheetStream&)>& fill, QString* error,
                        int* cutCells, const QString& sheetName, TFileAccess access)
{
    if (cutCells)
        *cutCells = 0;
    if (fileName.isEmpty()) {
        if (error)
            *error = u"文件名不能为空"_s;
        return false;
    }
    TPathSave how;
    how.access = access;
    how.write = [&](const QString& path) {
        // A fresh stream for each path the save routine writes, with an empty format list of its
        // own.
        TSheetStream sheet(path, sheetName);
        if (!sheet.m_book->ok())
            return false;
        // The stream records a failure of its own in m_failed, which close reports.
        fill(sheet);
        const bool ok = sheet.close();
        if (cutCells)
            *cutCells = sheet.CutCells();
        return ok;
    };
    how.check = &zipComplete;
    TSaveError failure;
    if (SaveFileThrough(fileName, how, &failure))
        return true;
    if (error)
        *error = failure.cause;
    return false;
}

// Rows are written once each and only in rising order; a call for a later row writes the held one
// and holds the new one.
bool TSheetStream::beginRow()
{
    if (m_failed)
        return false;
    if (m_row == m_heldRow)
        return true;
    if (m_row < m_heldRow) {   // written already
        // A failure stays: every later call does nothing and close returns false.
        m_failed = true;
        return false;
    }
    writeRow();
    m_heldRow = m_row;
    return true;
}

TSheetCells::Cell* TSheetStream::activeCell()
{
    if (!beginRow())
        return nullptr;
    const size_t c = size_t(m_column - 1);
    // Held cells are indexed by column minus 1 and grow to the highest column used; m_set marks
    // which were given.
    if (c >= m_cells.size()) {
        m_cells.resize(c + 1);
        m_set.resize(c + 1, 0);
    }
    m_set[c] = 1;
    // writeRow looks no further than m_lastSet.
    m_lastSet = std::max(m_lastSet, int(c));
    return &m_cells[c];
}

void TSheetStream::SetValue(const QVariant& value)
{
    if (Cell* c = activeCell())
        c->value = value;
}

void TSheetStream::SetCell(QVariant&& value, int formatIndex)
{
    if (Cell* c = activeCell()) {
        c->value = std::move(value);
        if (formatIndex >= 0 && formatIndex < int(m_formats.size()))
            c->format = formatIndex;
    }
}

void TSheetStream::SetFormatIndex(int index)
{
    // Checked before activeCell so that a bad index neither creates a cell nor starts a row.
    if (index < 0 || index >= int(m_formats.size()))
        return;
    if (Cell* c = activeCell())
        c->format = index;
}

void TSheetStream::SetColumnWidth(double width)
{
    // Applied straight to the book, not held with the row.
    m_book->width(m_column, width);
}

void TSheetStream::SetRowHeight(double height)
{
    // The height waits with the held row and is written with it; -1 means none.
    if (beginRow())
        m_height = height;
}

void TSheetStream::MergeSelection()
{
    const Range r = m_selection;
    if (!r.valid() || r.single())
        return;
    // A merge over several rows cannot be held with one row and fails the stream.
    if (r.top != r.bottom) {
        m_failed = true;
        return;
    }
    // The merge belongs to its row: moving there writes any earlier held row, and fails if that
    // row was already written.
    m_row = r.top;
    if (!beginRow())
        return;
    // Every held merge is in the same row, so columns alone decide whether two overlap.
    std::erase_if(m_merges, [&r](const Range& m) { return !(m.right < r.left || m.left > r.right); });
    m_merges.push_back(r);
}

void TSheetStream::writeRow()
{
    // Row 0 means no row is held yet.
    if (m_heldRow == 0)
        return;
    if (m_height >= 0)
        m_book->height(m_heldRow, m_height);
    for (int c = 0; c <= m_lastSet; ++c)
        if (m_set[size_t(c)])
            m_book->cell(m_heldRow, c + 1, m_cells[size_t(c)].value, m_cells[size_t(c)].format);
    for (const Range& m : m_merges) {
        // As TSheet shows a merge: the first value of the range, the format of its first cell.
        int format = 0;
        // A merge starting past the last given cell keeps format 0.
        if (m.left - 1 <= m_lastSet && m_set[size_t(m.left - 1)])
            format = m_cells[size_t(m.left - 1)].format;
        QVariant shown;
        for (int c = m.left - 1; c <= std::min(m.right - 1, m_lastSet) && shown.isNull(); ++c)
            if (m_set[size_t(c)])
                shown = m_cells[size_t(c)].value;
        m_book->merge(m.top, m.left, m.bottom, m.right, shown, format);
    }
    // Only the cells given are cleared, and the vectors keep their size for the next row.
    for (int c = 0; c <= m_lastSet; ++c) {
        if (m_set[size_t(c)]) {
            m_cells[size_t(c)].value.clear();
            m_cells[size_t(c)].format = 0;
            m_set[size_t(c)] = 0;
        }
    }
    m_lastSet = -1;
    m_height = -1;
    m_merges.clear();
}

bool TSheetStream::close()
{
    // After a failure the held row is not written, but the book is still closed so its temporary
    // files go.
    if (!m_failed)
        writeRow();
    const bool ok = m_book->close();
    m_cutCells = m_book->cutCells;
    m_formatCount = m_book->formatCount;
    return ok && !m_failed;
}
