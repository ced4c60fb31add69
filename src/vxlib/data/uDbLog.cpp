/*
 * Defines the lcDb logging category, filtered under the name zerdo.db.
 */
#include "uDbLog.h"

Q_LOGGING_CATEGORY(lcDb, "zerdo.db")
