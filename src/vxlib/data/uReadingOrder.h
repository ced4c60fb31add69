#pragma once

// The order in which names and titles are read: Unicode's collation for Chinese, as ICU has it
// for the locale "zh" (every Chinese character by its pinyin, then its strokes; digits, then
// Chinese, then Latin letters, a letter's small form just before its capital). The program's
// keys and PostgreSQL's ICU collation of the same locale give one order.

#include <QByteArray>
#include <QString>
#include <QStringView>

// The bytes by which a text orders (ICU's sort key, without its closing zero): two texts order
// as their keys compare byte by byte, a key that begins another one first. Letter case and
// accents count only between texts otherwise equal.
QByteArray ReadingOrderKey(QStringView text);

// The version of the collator that makes the keys: a newer ICU may order some texts otherwise,
// and keys kept by a database are then made again. PostgreSQL reports the same text for its
// collation (pg_collation_actual_version).
QString ReadingOrderVersion();

// The stored key of an ordered column, beside it in the same table ("Name" -> "NameOrder"),
// where an engine keeps one (SQLite, see TDbDialect::readingKey).
QString ReadingKeyColumn(const QString& column);
