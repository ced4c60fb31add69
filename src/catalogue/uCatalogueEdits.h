#pragma once

// What the book and periodical editors share in their boxes: the six lookup lists and the money
// boxes.

class QComboBox;
class QString;
class TField;

// Fills the shelf, language, print, size, grade and attachment lists from their lookup tables,
// each showing nothing chosen (free text stays possible).
void FillCatalogueLookups(QComboBox* posi, QComboBox* lang, QComboBox* print, QComboBox* size, QComboBox* grade,
                          QComboBox* attach);

// A money box into its field: empty clears it, an amount of up to four places is taken exactly,
// anything else goes to the field as text, which refuses it with the field's message.
void PutMoneyText(TField* field, const QString& text);
