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

// ISBNs and ISSNs are compared by their key: the number as written, with its letters in capitals,
// full-width digits and letters as their plain twins, and without hyphens and dashes, blanks,
// colons, the labels "ISBN" and "ISSN" and the length a printed label names ("ISBN-13:",
// "ISBN-10 ": with a colon or a blank after it; "ISBN-1312…" keeps its digits). So
// 7-111-07489-X, "ISBN 7-111-07489-x", "978 7 111 07489 2", "isbn:9787111074892",
// "９７８－７－１１１－０７４８９－２" and "ISBN-13: 978–7–111–07489–2" compare as the numbers they
// are. Only the letters a-z and their full-width twins change case: an ISBN or ISSN has no others.
//
// IsbnKey is the key of a text. IsbnKeyColumn is the same key of a column in SQL, as the items'
// indexes hold it: PostgreSQL translates the characters in one call; SQLite, which has no such
// call and parses only some thirty calls one inside the other, takes the first IsbnKeyWidth
// characters one at a time (the ISBN columns hold no more).
constexpr int IsbnKeyWidth = 20;
QString IsbnKey(const QString& written);
QString IsbnKeyColumn(const TDbDialect& d, const QString& column);
// The keys of a typed number, the typed one first: its IsbnKey, and for an ISBN-13 of prefix 978
// its ISBN-10, for an ISBN-10 its ISBN-13; an ISBN-13 of another prefix (979) has none. A key
// without a digit names no number (nothing typed, a label, blanks and hyphens alone, or what a
// catalogue writes for a book without one, such as "无" or "暂无"): none, so it looks nothing up
// and counts nothing, whatever rows hold the same text.
QStringList IsbnKeys(const QString& typed);
// The column's key is one of the typed number's keys: IsbnMatchSql ("key IN (?, ?)") with the
// values of IsbnMatchValues (a number with one key names it twice, so the statement's text is the
// same for any number; none for a text without a number, which looks nothing up). IsbnMatch is
// both: empty when nothing is typed, a condition no row meets when the text holds no number.
// Every lookup and count of items, orders or loans by ISBN or ISSN goes through these.
QString IsbnMatchSql(const TDbDialect& d, const QString& column);
QVariantList IsbnMatchValues(const QString& typed);
TSqlCondition IsbnMatch(const TDbDialect& d, const QString& column, const QString& typed);
