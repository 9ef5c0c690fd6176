#pragma once
// How one line of a text preview is drawn: the 2000-character cut and the YAML colouring
// (dimmed comments, keys in the primary colour).

#include <QList>
#include <QString>

namespace pellara {

inline constexpr qsizetype shownLineLimit = 2000;

// The line as drawn: longer lines keep their first 2000 characters and "…".
QString shownLine(const QString& line);

// A name ending in .yml or .yaml, any case.
bool isYamlName(const QString& fileName);

enum class LineRole { normal, comment, key };

struct LineRun {
    qsizetype start = 0;
    qsizetype length = 0;
    LineRole role = LineRole::normal;
    bool operator==(const LineRun&) const = default;
};

// The runs of `line` (already cut) in order, covering it whole; one normal run outside YAML.
QList<LineRun> lineRuns(const QString& line, bool yaml);

} // namespace pellara
