#include "uSeedData.h"

// Grid layouts of a new database.
//   [module FormName=LayoutCode]   the window's layout code (ModuleTable)
//   [layout LayoutCode]            starts the columns of one layout code (TableStructure);
//   field|caption|width|visible|key   one column per line, in column order
//                                     (visible: 1 shown, 0 hidden; key: 1 for the key field)
// Each window adds its own block here.
const char* TSeedData::LayoutText()
{
    return R"(
)";
}
