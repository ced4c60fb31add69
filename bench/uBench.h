#pragma once

// What the benchmark programs share: a message seam that shows nothing, medians, a timer, the
// lines of figures beside their baseline and the resident memory.

#include "uMsgSeam.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Answers every box with its default button and shows nothing.
class TSilentSeam : public TMsgSeam {
public:
    TMsgButton message(const TMsgBox& box) override { return box.defaultButton; }
    bool inputText(const QString&, const QString&, QString*, bool) override { return false; }
    QString openFileName(const TFileRequest&) override { return {}; }
    QString saveFileName(const TFileRequest&) override { return {}; }
    QString directory(const QString&, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return true; }
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class TTimer {
public:
    void start() { m_t.start(); }
    double ms() const { return double(m_t.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer m_t;
};

// The median of `rounds` timed runs of f, in milliseconds; `before` runs ahead of each, untimed.
inline double MedianMs(int rounds, const std::function<void()>& f, const std::function<void()>& before = {})
{
    std::vector<double> v;
    TTimer t;
    for (int i = 0; i < rounds; ++i) {
        if (before)
            before();
        t.start();
        f();
        v.push_back(t.ms());
    }
    return median(v);
}

// The heading of a table of figures beside a baseline, its first column `width` wide; `extra`
// names a last column when not null.
inline void PrintRatioHeading(int width, const char* baseline, const char* extra = nullptr)
{
    std::printf("  %-*s %10s %10s %9s", width, "", "ms", baseline, "ratio");
    if (extra)
        std::printf(" %10s", extra);
    std::printf("\n");
}

// One line of such a table: the time, the baseline's time and how many times the baseline it
// took; `extra` fills the last column when not null.
inline void PrintRatioRow(int width, const char* what, double ms, double baseline, const char* extra = nullptr)
{
    std::printf("  %-*s %10.2f %10.2f %8.2fx", width, what, ms, baseline, baseline > 0 ? ms / baseline : 0.0);
    if (extra)
        std::printf(" %10s", extra);
    std::printf("\n");
}

// A memory figure of the process's status (key such as "VmRSS:"), in megabytes.
inline double processStatusMb(const QByteArray& key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Resident memory of the process, in megabytes.
inline double residentMb()
{
    return processStatusMb(QByteArrayLiteral("VmRSS:"));
}
