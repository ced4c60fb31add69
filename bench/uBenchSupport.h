#pragma once

// Small pieces the benchmarks share: a message seam that shows nothing, a timer in
// milliseconds and the median of a series.

#include "uMsgSeam.h"

#include <QElapsedTimer>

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
