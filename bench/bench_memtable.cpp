// Memory-table benchmark: one million records of two fields (Id Integer, Name
// String(20)): append them, build a sorted index on Id, and locate records by key. Each
// figure is printed next to the same work on a plain std::vector (push_back, std::stable_sort,
// binary search) and as a ratio. Then the files: LoadFromBinaryFile of a million records
// (Integer, String(30), Currency, DateTime, Boolean) beside a loop that freads the same file and
// decodes its tags into plain vectors, with the bare fread and the text format printed beside.
// Each file step starts from a heap given back to the system (malloc_trim), so that none of them
// reuses the memory the step before it freed. The file steps are timed in wall and processor
// time (the latter less disturbed by other work on the machine), and the tables loaded in the
// first run are checked value by value against what was saved. Medians of several runs.
//
//   bench_memtable [records] [runs] [locates]     defaults: 1000000 5 200000

#include "uBench.h"
#include "uExtended80.h"
#include "uToolArgs.h"
#include "uVxMemTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {
// One row of the std::vector baseline, with the same two fields the memory table gets in runTable.
struct PlainRecord {
    int id;
    QString name;
};

// Milliseconds of each phase of one run; check is the number of keys found plus the summed Name
// lengths, which main compares between the baseline and the table.
struct Figures {
    double append = 0, index = 0, locate = 0, locateRead = 0;
    long long check = 0;   // keeps the work from being optimised away
};

// Runs the four phases on a std::vector in the same order and with the same keys and probes as
// runTable, so each figure has a partner to divide by.
Figures runPlain(const std::vector<int>& keys, const std::vector<int>& probes)
{
    Figures f;
    QElapsedTimer t;
    t.start();
    std::vector<PlainRecord> v;
    for (int k : keys)
        v.push_back({k, QStringLiteral("N%1").arg(k)});
    f.append = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    // Copying v is part of the timed index step, and v itself stays in append order.
    std::vector<PlainRecord> sorted = v;   // the memory table keeps its row order as well
    std::stable_sort(sorted.begin(), sorted.end(), [](const PlainRecord& a, const PlainRecord& b) { return a.id < b.id; });
    f.index = double(t.nsecsElapsed()) / 1e6;

    // lower_bound gives the first record whose id is not below p; the hit counts only if that id
    // equals p. With ids 0..9, p = 4 finds record 4, and p = 10 reaches end and yields nullptr.
    auto find = [&](int p) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), p, [](const PlainRecord& r, int k) { return r.id < k; });
        return it != sorted.end() && it->id == p ? &*it : nullptr;
    };
    t.restart();
    long long found = 0;
    for (int p : probes)
        if (find(p))
            ++found;
    f.locate = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    long long sum = 0;
    for (int p : probes)
        if (const PlainRecord* r = find(p)) {
            const QString name = r->name;   // the field's value, as the table hands it out
            sum += name.size();
        }
    f.locateRead = double(t.nsecsElapsed()) / 1e6;
    // Probes drawn in main always lie in 0..n-1, so found equals the probe count, and each found
    // name adds its length: key 42 gives "N42", which adds 3.
    f.check = sum + found;
    return f;
}

// The field pointers are taken once after Open and reused for every record; each record is the
// sequence Append, set both fields, Post.
Figures runTable(const std::vector<int>& keys, const std::vector<int>& probes)
{
    Figures f;
    TVxMemTable table;
    table.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    table.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    table.Open();
    TField* id = table.Fields(0);
    TField* name = table.Fields(1);

    QElapsedTimer t;
    t.start();
    for (int k : keys) {
        table.Append();
        id->SetAsInteger(k);
        name->SetAsString(QStringLiteral("N%1").arg(k));
        table.Post();
    }
    f.append = double(t.nsecsElapsed()) / 1e6;

    // The index step covers defining the index, building it and making it current, so later Locate
    // calls can use it.
    t.restart();
    TIndexDefs defs;
    defs.Add(QStringLiteral("ixId"), QStringLiteral("Id"));
    table.SetIndexDefs(defs);
    table.UpdateIndexes();
    table.SetIndexName(QStringLiteral("ixId"));
    f.index = double(t.nsecsElapsed()) / 1e6;

    const QString field = QStringLiteral("Id");
    t.restart();
    long long found = 0;
    for (int p : probes)
        if (table.Locate(field, p))
            ++found;
    f.locate = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    long long sum = 0;
    // Name is read right after each successful Locate, relying on the located record being the
    // current one.
    for (int p : probes)
        if (table.Locate(field, p))
            sum += name->AsString().size();
    f.locateRead = double(t.nsecsElapsed()) / 1e6;
    f.check = sum + found;
    // A wrong count is only reported; the figures are still returned.
    if (table.RecordCount() != int(keys.size()))
        std::fprintf(stderr, "record count mismatch\n");
    return f;
}
// ---------------------------------------------------------------------------------------------
// Files

// The values of record i of the file table.
QString fileName(int i)
{
    // Record 7 gets "Book title number 7"; at a million records the longest name has 24
    // characters, which fits String(30).
    return QStringLiteral("Book title number %1").arg(i);
}
TMoney filePrice(int i)
{
    // Prices repeat every 100000 records: record 100003 gets 3 * 25 = 75 units.
    return TMoney::fromUnits(qint64(i % 100000) * 25);
}
QDateTime fileStamp(int i)
{
    // Each record is stamped 37 seconds after the one before it, so record 100 lies 3700 s, or 1 h
    // 1 min 40 s, after record 0.
    return WallDateTime(QDate(2020, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 37);
}

// Fields are added in the order that Fields(0) to Fields(4) and sameAsSaved rely on; Lent is true
// for every third record, starting with record 0.
void makeFileTable(TVxMemTable& t, int n)
{
    t.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("Name"), ftString, 30);
    t.FieldDefs().Add(QStringLiteral("Price"), ftCurrency);
    t.FieldDefs().Add(QStringLiteral("Stamp"), ftDateTime);
    t.FieldDefs().Add(QStringLiteral("Lent"), ftBoolean);
    t.Open();
    for (int i = 0; i < n; ++i) {
        t.Append();
        t.Fields(0)->SetAsInteger(i);
        t.Fields(1)->SetAsString(fileName(i));
        t.Fields(2)->SetAsMoney(filePrice(i));
        t.Fields(3)->SetAsDateTime(fileStamp(i));
        t.Fields(4)->SetAsBoolean(i % 3 == 0);
        t.Post();
    }
}

// Whether a loaded table holds every value saved, the date-times with their date and time of
// day as written whatever the machine's time zone; names the first record that differs.
bool sameAsSaved(TVxMemTable& t, int n, const char* what)
{
    // i counts the records walked from First, so record i is checked against the values
    // makeFileTable gave record i.
    int i = 0;
    for (t.First(); !t.Eof(); t.Next(), ++i) {
        const QDateTime stamp = t.Fields(3)->AsDateTime(), want = fileStamp(i);
        // QDateTime equality compares instants, so the date and time of day are also compared on
        // their own; a stamp shifted to another zone but naming the same instant fails here.
        if (i >= n || t.Fields(0)->AsInteger() != i || t.Fields(1)->AsString() != fileName(i)
            || t.Fields(2)->AsMoney() != filePrice(i) || stamp != want || stamp.date() != want.date()
            || stamp.time() != want.time() || t.Fields(4)->AsBoolean() != (i % 3 == 0)) {
            std::fprintf(stderr, "%s: record %d differs from the one saved\n", what, i);
            return false;
        }
    }
    // The walk reached Eof before n records, or after more; both are reported by count.
    if (i != n)
        std::fprintf(stderr, "%s: %d records of %d\n", what, i, n);
    return i == n;
}

// A step's wall and processor time.
class TStepTimer {
public:
    // The heap is trimmed before either clock is read, so the trimming is not part of the step's
    // time.
    void start()
    {
        malloc_trim(0);
        m_cpu = 1e3 * ProcessCpuSeconds();
        m_wall.start();
    }
    // Appends the wall time in ms and the CPU time in ms used since start.
    void stop(std::vector<double>& wall, std::vector<double>& cpu) const
    {
        wall.push_back(double(m_wall.nsecsElapsed()) / 1e6);
        cpu.push_back(1e3 * ProcessCpuSeconds() - m_cpu);
    }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// Finds the size by seeking to the end and reads it in one fread; the array is cut to the bytes
// actually read, and a file that cannot be opened gives an empty array.
QByteArray freadAll(const QByteArray& path)
{
    QByteArray bytes;
    FILE* f = std::fopen(path.constData(), "rb");
    if (!f)
        return bytes;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    bytes.resize(size);
    const size_t got = std::fread(bytes.data(), 1, size_t(size), f);
    std::fclose(f);
    bytes.resize(qsizetype(got));
    return bytes;
}

// The plain loop: the file's tags decoded into vectors, with only the checks that keep it from
// running past the end.
struct PlainColumns {
    // Entry i of every vector belongs to record i; lent holds 1 or 0.
    std::vector<int> id;
    std::vector<QString> name;
    std::vector<qint64> price;
    std::vector<double> stamp;
    std::vector<char> lent;
};

// Gives false at the first piece that is malformed or would run past the end; records are appended
// to out, which is not cleared.
bool decodePlain(const QByteArray& bytes, PlainColumns* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    auto need = [&](qsizetype n) { return end - p >= n; };
    // A tag byte, then a little-endian signed integer of 1, 2 or 4 bytes: tag 3 followed by 0x34
    // 0x12 gives 4660, and tag 2 followed by 0xFF gives -1.
    auto integer = [&](int* v) {
        if (!need(1))
            return false;
        const unsigned char tag = *p++;
        if (tag == 2 && need(1)) { *v = qint8(*p); p += 1; return true; }
        if (tag == 3 && need(2)) { *v = qint16(quint16(p[0] | (p[1] << 8))); p += 2; return true; }
        if (tag == 4 && need(4)) { *v = qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24)); p += 4; return true; }
        return false;
    };
    auto floating = [&](double* v) {
        // need(11) covers the tag byte plus the ten bytes the value is decoded from.
        if (!need(11) || *p != 5)
            return false;
        *v = zdata::DecodeExtended80(p + 1);
        p += 11;
        return true;
    };
    // A tag byte, one length byte (so at most 255 characters) and that many Latin-1 bytes.
    auto text = [&](QString* s) {
        if (!need(2) || *p != 6)
            return false;
        const int n = p[1];
        p += 2;
        if (!need(n))
            return false;
        *s = QString::fromLatin1(reinterpret_cast<const char*>(p), n);
        p += n;
        return true;
    };
    auto skipText = [&] { QString s; return text(&s); };
    int v = 0;
    if (!need(4) || std::memcmp(p, "TPF0", 4) != 0)
        return false;
    p += 4;
    // After the four signature bytes come an integer and a byte that must be 1.
    if (!integer(&v) || !need(1) || *p++ != 1)
        return false;
    // Each definition is two texts, an integer, two texts, an integer and two bytes that are
    // skipped unread; a zero byte ends the list.
    while (need(1) && *p != 0) {   // field definitions
        int size = 0, width = 0;
        if (!skipText() || !skipText() || !integer(&size) || !skipText() || !skipText() || !integer(&width) || !need(2))
            return false;
        p += 2;
    }
    // From the zero that ended the definitions the bytes must run 0, 1, 0, 1, and at least one
    // more byte must follow; those four bytes are then skipped.
    if (!need(3) || p[0] != 0 || p[1] != 1 || p[2] != 0 || !need(5) || p[3] != 1)
        return false;
    p += 4;
    // Records run until a zero byte; if the bytes simply end instead, decoding still succeeds.
    while (need(1) && *p != 0) {
        int id = 0;
        QString name;
        double price = 0, stamp = 0;
        if (!integer(&id) || !text(&name) || !floating(&price) || !floating(&stamp) || !need(1))
            return false;
        // A byte equal to 9 counts as true, and any other byte as false.
        const bool lent = *p++ == 9;
        out->id.push_back(id);
        out->name.push_back(std::move(name));
        // The price is scaled by 10000 and rounded, so 2.5 becomes 25000.
        out->price.push_back(std::llround(price * 10000.0));
        out->stamp.push_back(stamp);
        out->lent.push_back(lent);
    }
    return true;
}

// The table is filled and saved inside its own block, so it is gone before any load is timed; the
// result tells whether both loads matched what was saved.
bool runFiles(int n, int runs)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("t.bin"));
    const QString txt = dir.filePath(QStringLiteral("t.txt"));
    QElapsedTimer t;
    double makeMs, saveBinMs, saveTxtMs;
    {
        TVxMemTable table;
        t.start();
        makeFileTable(table, n);
        makeMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        table.SaveToBinaryFile(bin, TVxMemTableSaveFlags(mtfSaveData) | mtfSaveDef);
        saveBinMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        table.SaveToFile(txt, TVxMemTableSaveFlags(mtfSaveData) | mtfSaveDef);
        saveTxtMs = double(t.nsecsElapsed()) / 1e6;
    }
    const QByteArray binPath = QFile::encodeName(bin);
    std::vector<double> bare, plain, load, loadText, bareCpu, plainCpu, loadCpu, loadTextCpu;
    bool same = true;
    TStepTimer step;
    for (int r = 0; r < runs; ++r) {
        step.start();
        const QByteArray bytes = freadAll(binPath);
        step.stop(bare, bareCpu);

        // Each step ends when its data is in memory; giving it back is not timed.
        {
            PlainColumns cols;
            step.start();
            // Only the id column is reserved, inside the timed span.
            cols.id.reserve(size_t(n));
            // A failed decode is reported but does not change the result.
            if (!decodePlain(freadAll(binPath), &cols) || int(cols.id.size()) != n)
                std::fprintf(stderr, "plain decoding failed\n");
            step.stop(plain, plainCpu);
        }

        {
            TVxMemTable table;
            step.start();
            table.LoadFromBinaryFile(bin);
            step.stop(load, loadCpu);
            // Checking happens after stop, so it is never timed; it runs on the first run only.
            if (r == 0)
                same = sameAsSaved(table, n, "binary load") && same;
        }
        {
            TVxMemTable table;
            step.start();
            table.LoadFromFile(txt);
            step.stop(loadText, loadTextCpu);
            if (r == 0)
                same = sameAsSaved(table, n, "text load") && same;
        }
    }
    // TZ is printed because the date-time check depends on the machine's time zone.
    const QByteArray zone = qgetenv("TZ");
    std::printf("\nmemory-table files, %d records (Integer, String(30), Currency, DateTime, Boolean), median of %d runs, "
                "TZ %s\n",
                n, runs, zone.isNull() ? "unset" : zone.constData());
    std::printf("binary file %.1f MB, text file %.1f MB; filling the table %.0f ms, saving binary %.0f ms, text %.0f ms\n",
                double(QFileInfo(bin).size()) / 1e6, double(QFileInfo(txt).size()) / 1e6, makeMs, saveBinMs, saveTxtMs);
    std::printf("%-34s %10s %8s %10s %8s\n", "work", "ms", "ratio", "CPU ms", "ratio");
    std::printf("%-34s %10.1f %8s %10.1f\n", "bare fread", median(bare), "", median(bareCpu));
    std::printf("%-34s %10.1f %8s %10.1f\n", "fread + decode into vectors", median(plain), "", median(plainCpu));
    // Both ratios divide by the plain loop's medians, the wall time by its wall time and the CPU
    // time by its CPU time.
    auto line = [&](const char* what, const std::vector<double>& wall, const std::vector<double>& cpu, const char* aim) {
        std::printf("%-34s %10.1f %7.2fx %10.1f %7.2fx  (aim: %s of the loop)\n", what, median(wall), median(wall) / median(plain),
                    median(cpu), median(cpu) / median(plainCpu), aim);
    };
    line("LoadFromBinaryFile", load, loadCpu, "within 2x");
    line("LoadFromFile (text format)", loadText, loadTextCpu, "within 3x");
    std::printf("values read back equal those saved: %s\n", same ? "yes" : "no");
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Arguments are read with atoi and not checked; n must be at least 1 for the probe range
    // 0..n-1.
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int locates = argc > 3 ? std::atoi(argv[3]) : 200000;

    // A fixed seed gives the same keys and probes on every run of the program.
    std::mt19937 rng(20261212);
    std::vector<int> keys(static_cast<size_t>(n));
    std::iota(keys.begin(), keys.end(), 0);
    // Shuffling makes records arrive out of key order, so building the index has real sorting to
    // do.
    std::shuffle(keys.begin(), keys.end(), rng);
    std::vector<int> probes(static_cast<size_t>(locates));
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (int& p : probes)
        p = pick(rng);

    std::vector<double> pa, pi, pl, pr, ta, ti, tl, tr;
    for (int r = 0; r < runs; ++r) {
        // Both sides get the same keys and probes in each run, so their check values must agree.
        const Figures p = runPlain(keys, probes);
        const Figures t = runTable(keys, probes);
        if (p.check != t.check)
            std::fprintf(stderr, "results differ: %lld vs %lld\n", p.check, t.check);
        pa.push_back(p.append);
        pi.push_back(p.index);
        pl.push_back(p.locate);
        pr.push_back(p.locateRead);
        tr.push_back(t.locateRead);
        ta.push_back(t.append);
        ti.push_back(t.index);
        tl.push_back(t.locate);
    }
    std::printf("memory table, %d records of two fields, median of %d runs (%d locates)\n", n, runs, locates);
    std::printf("%-22s %12s %14s %8s\n", "work", "memtable ms", "std::vector ms", "ratio");
    auto line = [](const char* what, double table, double plain, const char* aim) {
        std::printf("%-22s %12.1f %14.1f %7.2fx  %s\n", what, table, plain, table / plain, aim);
    };
    line("append", median(ta), median(pa), "(aim: within 3x)");
    line("build sorted index", median(ti), median(pi), "(aim: within 3x)");
    line("locate by key", median(tl), median(pl), "(aim: within 2x)");
    line("locate + read Name", median(tr), median(pr), "");
    // A median in ms times 1e6 over the locate count gives ns per locate: 20 ms over 200000
    // locates is 100 ns.
    std::printf("per locate: memtable %.0f ns, std::vector %.0f ns; with the field read: %.0f ns, %.0f ns\n",
                median(tl) * 1e6 / locates, median(pl) * 1e6 / locates, median(tr) * 1e6 / locates,
                median(pr) * 1e6 / locates);
    // The exit code is 1 when a loaded table differed from the saved one.
    return runFiles(n, runs) ? 0 : 1;
}
