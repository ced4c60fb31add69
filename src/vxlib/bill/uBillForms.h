#pragma once

// What the bill forms share: their messages (through the program's seam), writing a picked
// value into a field the way the operator would, and the window positions the selection window
// keeps in ConnectSQL.ini.

#include <QString>

class QWidget;
class TField;

// An information box through the program's seam (RctMessage).
void BillMessage(const QString& text);
// An error box through the same seam.
void BillError(const QString& text);
// A yes/no question through the same seam; true for Yes.
bool BillAskYesNo(const QString& text);

// The field's record goes into edit mode unless it is editing or inserting.
void EditFieldRecord(TField* field);
// Edit mode first; the field takes the text, then its set-text handler (when assigned) is
// called with the field's text.
void WritePickedText(TField* field, const QString& text);
// Edit mode first; the field becomes null, then its set-text handler is called.
void ClearPickedField(TField* field);

// The settings file of the window positions: ConnectSQL.ini beside the program, unless a
// caller (a test) names another.
QString WindowPositionFile();
void SetWindowPositionFile(const QString& path);
// Top, Left, Width and Height of the section; each positive value is applied.
void ReadWindowPosition(QWidget* window, const QString& section);
// Writes the window's Top, Left, Width and Height into the section; a file that cannot be
// written is told with its cause.
void SaveWindowPosition(QWidget* window, const QString& section);
