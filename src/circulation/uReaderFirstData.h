#pragma once

// The editor of the reader lookup tables: departments, addresses and remarks.

#include "uLookupTables.h"

class TFrmReaderFirstData : public TFrmLookupTables {
    Q_OBJECT
public:
    explicit TFrmReaderFirstData(QWidget* parent = nullptr);

    // Shows CurrentTable.
    void ShowTable() { OpenTable(); }
};
