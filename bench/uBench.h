#pragma once

// What the benchmark programs share: a message seam that shows nothing, medians, a timer and
// the resident memory.

#include "uMsgSeam.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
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

// Resident memory of the process, in megabytes.
inline double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
