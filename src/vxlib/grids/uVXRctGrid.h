#pragma once

// The bill framework's grid-bound routines: a data-aware grid's columns from a bill structure,
// and a grid's layout back into the structure; and the framework's message box, which its data
// side (uVXRctStr) leaves to the windows.

#include "uMsgSeam.h"

class TVXCustomDBGrid;
class TVXRctStr;
class QString;

// A message of the bill framework through the program's seam, captioned with the program's name.
TMsgButton RctMessage(const QString& text, TMsgIcon icon = TMsgIcon::Information, unsigned buttons = mbOk,
                      TMsgButton defaultButton = mbOk, TMsgButton escapeButton = mbNone);

// Clears the grid's columns and adds one per visible section whose field the grid's dataset has
// (a missing field shows its name + "不存在!!" and is skipped; a section hidden by the settings
// module's rights is skipped): caption, read-only, width, ellipsis button, required field. The
// structure is the grid's dataset when none is given.
void BuildGridColumns(TVXCustomDBGrid* grid, TVXRctStr* structure = nullptr);

// Puts the sections of the grid's columns in column order and their widths into displaySize;
// with ask, a hidden column's section becomes invisible when the operator confirms
// "是否真的要屏蔽字段!" + title. Saves the structure under the code when a column had a section.
// The result is false.
bool SaveGridLayout(TVXCustomDBGrid* grid, TVXRctStr* structure, const QString& code, bool ask);
