#pragma once

// The rows a new database starts with: the administrator and its rights, the classification
// tree and the grid layouts of the windows. Every window that needs layout rows adds them to
// the layout text in uSeedLayouts.cpp; nothing else writes them.

#include "uDbEngine.h"

#include <QList>
#include <QString>

class TSeedData {
public:
    struct TClassRow {
        QString sKey;
        QString sortCode;
        QString sortName;
        QString parentKey;
    };
    struct TLayoutRow {
        QString tableCode;
        QString columnsCode;
        QString columnsName;
        int tableOrder = 0;
        int columnsLength = 0;
        bool isKey = false;
        bool isVisible = true;
    };
    struct TModuleRow {
        QString moduleCode;
        QString tableCode;
    };

    static constexpr int RightCount = 35;   // ModuleId 0..34
    static QString AdminCode() { return QStringLiteral("Admin"); }

    static QList<TClassRow> Classes();
    static QList<TLayoutRow> LayoutRows();
    static QList<TModuleRow> ModuleRows();

    // Writes every seed row; runs inside the caller's transaction.
    static void Insert(TDbConnection& conn);

    // The texts behind the lists, parsed by the functions above.
    static const char* ClassText();
    static const char* LayoutText();
};
