#pragma once

// Waiting in a test for what the program does in the background (figures read on a connection
// of their own), without sleeping: the event loop runs until the answer has come.

#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until `done` holds (an answer read in the background arrives as an event),
// for at most `deadlineMs`; whether it holds.
inline bool WaitUntil(const std::function<bool()>& done, int deadlineMs = 10000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(5);
    QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}
