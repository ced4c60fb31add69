#pragma once

// The database of the data-layer tests: a few tables shaped like the library's loans, readers
// and items (text that ignores letter case, dates, money, Booleans, unique codes), made from
// table definitions on either engine without the program's schema.

#include "TestEngineDb.h"

TTestSchema FixtureSchema();

// Base of data-layer tests that run once per engine on a fresh fixture database.
class FixtureDbTest : public EngineDbTest {
protected:
    TTestSchema schema() const override { return FixtureSchema(); }
};
