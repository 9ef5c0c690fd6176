#pragma once
// What the command line asks before any window exists: --help and --version answer on the
// standard output, and a desktop session without a display gets a message instead of the
// platform plugin's abort. Both are decided from argv and the environment alone, before
// QApplication is made.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace host {

// The text to print and exit with for --help/-h or --version, none when the program runs.
// The first of them among the arguments wins.
std::optional<QString> commandLineAnswer(const QStringList& arguments, const QString& version);

// Whether the Qt platform the environment names (QT_QPA_PLATFORM, else X11 or Wayland) has a
// display to connect to. Platforms other than xcb and wayland are taken as they are.
bool displayAvailable(const std::function<QString(const char*)>& env);

// The message for a session without a display.
QString noDisplayMessage();

} // namespace host
