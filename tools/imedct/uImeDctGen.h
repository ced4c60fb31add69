#pragma once

// Builds the character code table "Ime.DCT" from the Rime input-method dictionaries:
// wubi86.dict.yaml (wubi codes), stroke.dict.yaml (stroke sequences in the letters h, s, p, n, z
// for 横, 竖, 撇, 点/捺, 折) and pinyin_simp.dict.yaml (pinyin readings).
//
// The table has one line per character that a dictionary knows and GBK writes in two bytes,
// in GBK order. A line is 37 bytes and ends with CR LF:
//   bytes 1-2 the character in GBK, byte 7 the first letter of its wubi code, byte 13 its first
//   stroke, byte 37 its pinyin initial; blanks elsewhere and where a dictionary has no code.
// When a dictionary gives a character several codes, the one with the highest weight counts.
// Of equal weights the first counts, except in the stroke dictionary: it lists the stroke orders
// of the Taiwan standard glyphs first and then those of the mainland standard glyphs, which are
// the ones wanted here.

#include <QByteArray>
#include <QHash>
#include <QString>

struct TImeDctSources {
    QString wubi;     // wubi86.dict.yaml
    QString stroke;   // stroke.dict.yaml
    QString pinyin;   // pinyin_simp.dict.yaml

    // The three dictionaries in one folder under their usual names.
    static TImeDctSources inFolder(const QString& dir);
};

// Which of several codes of equal weight counts.
enum class TRimeTie { First, Last };

// The first letter of the preferred code of every single character in a Rime dictionary,
// among the codes that begin with one of `letters`. False (with the reason) when the file
// cannot be read or has no dictionary body.
bool ReadRimeInitials(const QString& path, const QByteArray& letters, TRimeTie tie,
                      QHash<char32_t, char>* initials, QString* error);

// The table's bytes; false (with the reason) when a dictionary cannot be read.
bool BuildImeDct(const TImeDctSources& sources, QByteArray* table, int* lineCount, QString* error);
