#pragma once

// What the catalogue's editors and condition dialogs share in their boxes: the boxes and lists
// that pass their keys to the window, a box with its picker button, the tab order, the six
// lookup lists and the money boxes.

#include <span>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QString;
class QToolButton;
class QWidget;
class TField;
class TFrmBaseD;

// A box named `name` on `parent` whose keys reach `form`'s key handler.
QLineEdit* NewCatalogueBox(TFrmBaseD* form, QWidget* parent, const char* name);
// An editable list named `name` on `parent` that takes free text without adding it as an item;
// its keys reach `form`'s key handler.
QComboBox* NewCatalogueCombo(TFrmBaseD* form, QWidget* parent, const char* name);
// `box` with its picker `button` right beside it, as one cell of a layout.
QWidget* WithPickButton(QWidget* parent, QWidget* box, QToolButton* button);
// Two radio buttons of one group on `parent`, named and captioned as given, whose keys reach
// `form`'s key handler. Neither is checked.
void NewRadioPair(TFrmBaseD* form, QWidget* parent, QRadioButton** first, const char* firstName, const QString& firstText,
                  QRadioButton** second, const char* secondName, const QString& secondText);
// The periodical's issue kind: 现刊 (Rbx) and 过刊 (Rbg) side by side, as one cell of a layout.
QWidget* NewIssueKindCell(TFrmBaseD* form, QWidget* parent, QRadioButton** rbx, QRadioButton** rbg);
// Tab goes from each control to the next, in the order given.
void ChainTabOrder(std::span<QWidget* const> order);

// Fills the shelf, language, print, size, grade and attachment lists from their lookup tables,
// each showing nothing chosen (free text stays possible).
void FillCatalogueLookups(QComboBox* posi, QComboBox* lang, QComboBox* print, QComboBox* size, QComboBox* grade,
                          QComboBox* attach);

// A money box into its field: empty clears it, an amount of up to four places is taken exactly,
// anything else goes to the field as text, which refuses it with the field's message.
void PutMoneyText(TField* field, const QString& text);
