/*
 * Builds the library schema from TSchema's creation, column-kind and column-name functions.
 */
#include "TestDb.h"

#include "uSchema.h"

TTestSchema LibrarySchema()
{
    return {&TSchema::CreateDatabase, &TSchema::ColumnKind, &TSchema::ColumnName};
}
