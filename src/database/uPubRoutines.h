#pragma once

// Plain routines the business windows share: a digit test, the weekday character, the search
// codes of a Chinese text and the ISBN conversions and formats of the ISBN searches.

#include "uDbEngine.h"

#include <QString>
#include <QStringList>

// True when every character of s is one of "0".."9"; true for the empty text.
bool IsAllDigits(const QString& s);

// Day 0..6 (0 = Sunday, 1 = Monday, ..., 6 = Saturday) gives "日", "一", ..., "六"; any other
// value leaves s as it was.
void GetWeekChar(int day, QString& s);

// ---- Search codes -----------------------------------------------------------------------------
// The character code table: "Ime.DCT" in the program's folder unless set otherwise.
QString ImeTablePath();
// Points the search codes at another table file; an empty path restores the program's own.
void SetImeTablePath(const QString& path);

// The search codes of a text: its pinyin initials (py), stroke letters (wbh) and wubi letters
// (wb), one letter of each kind per character that the code table knows. Letters, digits,
// blanks and unknown characters add nothing; without a table file all three are empty. Each
// code stops at the width of the search-code columns, so a long title still saves.
void GetPyWbCodes(const QString& text, QString& py, QString& wbh, QString& wb);

// ---- ISBN -------------------------------------------------------------------------------------
// The conversions ignore hyphens. A conversion gives an empty text when a character it needs is
// missing or is not a digit.

// ISBN-13 to ISBN-10: digits 4..12 and their check value ("x" for 10).
QString Isbn13To10(const QString& isbn13);
// ISBN-10 to ISBN-13: "978", the first 9 digits and the EAN-13 check digit (the old check
// character is dropped).
QString Isbn10To13(const QString& isbn10);

// Cut the text at fixed positions and join the groups with "-", without validating:
// 13 characters as 3-1-4-4-1, 10 characters as 1-4-4-1 (a shorter text gives shorter or
// empty groups).
QString FormatIsbn13(const QString& digits);
QString FormatIsbn10(const QString& digits);
// The text with every "-" removed.
QString UnformatIsbn13(const QString& s);
QString UnformatIsbn10(const QString& s);

// ISBNs and ISSNs are compared by their key: the number as written, its letters in capitals and
// without the texts of IsbnKeyNoise (blanks, hyphens, colons and the labels "ISBN" and "ISSN"),
// so that 7-111-07489-X, "ISBN 7-111-07489-x", "978 7 111 07489 2" and "isbn:9787111074892"
// compare as the numbers they are. IsbnKey is the key of a text; IsbnKeyColumn is the same key of
// a column in SQL, as the items' indexes hold it. Both fold only the letters a-z, as SQLite's
// upper() does: an ISBN or ISSN has no others.
QString IsbnKey(const QString& written);
QString IsbnKeyColumn(const QString& column);
// The texts IsbnKey and IsbnKeyColumn take out once the letters are capitals, in this order:
// blanks, hyphens and colons, then the labels (so a label spaced or hyphenated goes too).
const QStringList& IsbnKeyNoise();
// The keys of a typed number, the typed one first: its IsbnKey, and for an ISBN-13 of prefix 978
// its ISBN-10, for an ISBN-10 its ISBN-13; an ISBN-13 of another prefix (979) has none. A text
// without a number (nothing typed, or only a label, blanks and hyphens): none.
QStringList IsbnKeys(const QString& typed);
// The column's key is one of the typed number's keys: IsbnMatchSql ("key IN (?, ?)") with the
// values of IsbnMatchValues (a number with one key names it twice, so the statement's text is the
// same for any number; none for a text without a number, which looks nothing up). IsbnMatch is
// both: empty when nothing is typed, a condition no row meets when the text holds no number.
QString IsbnMatchSql(const QString& column);
QVariantList IsbnMatchValues(const QString& typed);
TSqlCondition IsbnMatch(const QString& column, const QString& typed);
