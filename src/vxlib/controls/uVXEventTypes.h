#pragma once

// Event and enumeration types shared by the library's data-aware grids and its edits.

#include <QObject>
#include <QString>

#include <functional>

class TVxIMEPad;

// A one-line key help for a status line when a grid, a grid editor or an edit gains the focus;
// an empty text clears it.
using THotKeyHintEvent = std::function<void(QObject* sender, const QString& hint)>;

// A key was released in the editor of a candidate-pad column: fill the pad (its list has just
// been emptied) for the editor's text.
using TCellTextChangeEvent = std::function<void(QObject* sender, const QString& cellText, TVxIMEPad* imePad)>;

// Entry itemIndex (1 or more) of the candidate pad was picked: return in code the value to
// store in the cell.
using TCellImeCodeEvent = std::function<void(QObject* sender, int itemIndex, QString& code)>;

// The button of a column's editor: chosen from the field (a drop-down list or none), an
// ellipsis button that raises the grid's edit-button action, or none.
enum TVXColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

// The input-method mode a control asks for while it has the focus.
enum TImeMode {
    imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
    imSHanguel, imHanguel
};
