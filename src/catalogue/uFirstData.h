#pragma once

// The editor of the catalogue's lookup tables: suppliers, accompanying material, shelf
// locations, grades, languages, printings and formats.

#include "uLookupTables.h"

class TFrmFirstData : public TFrmLookupTables {
    Q_OBJECT
public:
    explicit TFrmFirstData(QWidget* parent = nullptr);
};
