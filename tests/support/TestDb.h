#pragma once

// Throwaway library databases for tests: the library's schema and seed rows on either engine
// (see TestEngineDb.h for the engines and the test cluster).

#include "TestEngineDb.h"

// The library's tables, views, indexes and seed rows, typed as the program types them.
TTestSchema LibrarySchema();

// Base of tests that run once per engine on a fresh library database.
class DbTest : public EngineDbTest {
protected:
    TTestSchema schema() const override { return LibrarySchema(); }
};
