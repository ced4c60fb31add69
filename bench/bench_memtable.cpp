// Memory-table benchmark: one million records of two fields (Id Integer, Name
// String(20)): append them, build a sorted index on Id, and locate records by key. Each
// figure is printed next to the same work on a plain std::vector (push_back, std::stable_sort,
// binary search) and as a ratio. Medians of several runs.
//
//   bench_memtable [records] [runs] [locates]     defaults: 1000000 5 200000

#include "uVxMemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {
struct PlainRecord {
    int id;
    QString name;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double append = 0, index = 0, locate = 0, locateRead = 0;
    long long check = 0;   // keeps the work from being optimised away
};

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
    std::vector<PlainRecord> sorted = v;   // the memory table keeps its row order as well
    std::stable_sort(sorted.begin(), sorted.end(), [](const PlainRecord& a, const PlainRecord& b) { return a.id < b.id; });
    f.index = double(t.nsecsElapsed()) / 1e6;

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
    f.check = sum + found;
    return f;
}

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
    for (int p : probes)
        if (table.Locate(field, p))
            sum += name->AsString().size();
    f.locateRead = double(t.nsecsElapsed()) / 1e6;
    f.check = sum + found;
    if (table.RecordCount() != int(keys.size()))
        std::fprintf(stderr, "record count mismatch\n");
    return f;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int locates = argc > 3 ? std::atoi(argv[3]) : 200000;

    std::mt19937 rng(20261212);
    std::vector<int> keys(static_cast<size_t>(n));
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), rng);
    std::vector<int> probes(static_cast<size_t>(locates));
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (int& p : probes)
        p = pick(rng);

    std::vector<double> pa, pi, pl, pr, ta, ti, tl, tr;
    for (int r = 0; r < runs; ++r) {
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
    line("append", median(ta), median(pa), "");
    line("build sorted index", median(ti), median(pi), "(aim: within 3x)");
    line("locate by key", median(tl), median(pl), "(aim: within 2x)");
    line("locate + read Name", median(tr), median(pr), "");
    std::printf("per locate: memtable %.0f ns, std::vector %.0f ns; with the field read: %.0f ns, %.0f ns\n",
                median(tl) * 1e6 / locates, median(pl) * 1e6 / locates, median(tr) * 1e6 / locates,
                median(pr) * 1e6 / locates);
    return 0;
}
