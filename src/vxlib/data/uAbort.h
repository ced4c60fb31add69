#pragma once

#include <stdexcept>

// A silent abort: ends the current operation without a message. Window handlers catch it and
// leave the window as far as it got; a dataset error handler that answers "abort" raises it.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};
