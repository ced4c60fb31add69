#pragma once

// Runs a piece of work in a child process that is to be killed half-way, as a program is when
// the machine loses power or the user ends it: the work itself raises SIGKILL at the step a test
// chooses (through a hook of the code under test). The work runs in the child and may not use
// gtest assertions; the parent looks at what the killed child left.

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Runs `step` in a child process; true when the child ended by SIGKILL, false when it ran to its
// end (or could not be started).
inline bool KilledHalfWay(const std::function<void()>& step)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        step();
        ::_exit(0);   // not killed: the parent reports it
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
