#pragma once

// Small helpers shared by the dataset tests.

#include "uDataSet.h"

#include <functional>

// The message of the EDatabaseError that f raises, or "<no error>".
inline QString ErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
