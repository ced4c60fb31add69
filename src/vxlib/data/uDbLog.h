#pragma once

// The program's log category for the database: a refused connection, an engine error and a
// rolled-back save each leave one line here with the engine's own text. Lines never carry a
// password or the text an operator typed into a search; statements are logged as written in
// the code (their values are bound, so they hold no typed text).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDb)
