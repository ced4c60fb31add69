#pragma once

// The tools the grids and edit controls open (column dialog, export, chart, date picker, field
// picker, selection window, input form, Word writer) live in higher libraries. They register
// here at start-up; a control whose tool is not registered leaves its entry disabled or does
// nothing, so the library works on its own.

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TField;
class TVXDocumentWriter;

struct TVXTools {
    // --- grid title menu ---
    // page 0: display and input control, page 1: data in and out.
    std::function<void(QWidget* grid, int page)> ShowGridColumnsDialog;
    std::function<void(QWidget* grid)> ShowExportDialog;
    std::function<void(QWidget* grid)> ShowGridChart;

    // --- shared by the grid's cell editor and the edit controls ---
    // Modal date picker that writes the chosen date into the field.
    std::function<void(TField* field, QWidget* control)> ShowDatePicker;
    // Field picker for a data-aware control (edit, DB grid, vertical grid).
    std::function<void(QWidget* control)> ShowFieldPicker;
    // Selection window returning the chosen row's result field; false when cancelled.
    std::function<bool(const QString& resultField, const QString& code, QString& value)> SelectValue;
    // Pinyin/wubi input form; returns the pick (empty when none).
    std::function<QString(const QString& key, TField* field, const QString& startText)> ShowIMEInput;

    // --- Word output ---
    // A new Word document, written to its file as it is made (see TVXDocumentWriter).
    std::function<std::unique_ptr<TVXDocumentWriter>()> NewWordDocument;
};

// The one table of the program.
TVXTools& VXTools();
