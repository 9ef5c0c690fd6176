#pragma once
// A small table from delimited text, for previews: bounded in rows and fields, never fails.

#include <QList>
#include <QString>
#include <QStringList>

namespace pellara {

inline constexpr qsizetype csvMaxRows = 300;
inline constexpr qsizetype csvMaxFields = 40;

// Splits `text` into rows of fields. The delimiter is ",", ";" or tab, whichever occurs most
// often on the first line (ties keep that order). Fields may be double-quoted ("" inside is
// one quote; quoted line breaks stay in the field); a quote in the middle of a field is an
// ordinary character. Carriage returns outside quotes are dropped, blank lines give no row.
// At most csvMaxRows rows, each with at most csvMaxFields fields (later ones are dropped).
// Rows need not have equal lengths. Works on characters, not bytes.
QList<QStringList> parseCsv(const QString& text);

} // namespace pellara
