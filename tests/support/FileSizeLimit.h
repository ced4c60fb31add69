#pragma once

// Runs a piece of work in a child process whose files cannot grow past a limit, as on a full
// disk: writes past it are cut short and then fail with EFBIG (SIGXFSZ is ignored so the child
// lives on to report). The work runs in the child, so it may not use gtest assertions; it
// returns a text that the parent receives.

#include <QByteArray>
#include <QString>

#include <functional>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct TLimitedRun {
    bool finished = false;   // the child ran the work to its end
    QString report;          // what the work returned
};

inline TLimitedRun RunWithFileSizeLimit(qint64 limit, const std::function<QString()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{};
        ::getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = rlim_t(limit);
        ::setrlimit(RLIMIT_FSIZE, &r);
        const QByteArray out = work().toUtf8();
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                ::_exit(2);
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray in;
    bool timedOut = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 120000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        in.append(buf, n);
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    TLimitedRun run;
    run.finished = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.report = QString::fromUtf8(in);
    return run;
}
