#pragma once
// The variables handed to the applications of later sessions: one file of ours in systemd's
// environment.d folder ($XDG_CONFIG_HOME/environment.d, else ~/.config/environment.d), which
// the user's service manager reads at every login. Synchronous and throwing EnvFileError;
// run off the UI thread.

#include <QString>

namespace pellara {

// $XDG_CONFIG_HOME (when absolute) else home + "/.config", then
// "/environment.d/60-pellara-explorer.conf".
QString appsEnvFilePath(const QString& home);

// `value` as environment.d reads it back unchanged: double-quoted, with \, " and ` escaped
// by a backslash and $ doubled (systemd expands $NAME even inside quotes).
QString environmentDValue(const QString& value);

// Sets NAME to `value` in the file (created with its folder when missing), replacing the
// line that set it before; written atomically.
void setAppsVariable(const QString& path, const QString& name, const QString& value);

// Takes NAME out of the file; the file goes when nothing is left in it. False when the
// file did not set it (nothing is written then).
bool removeAppsVariable(const QString& path, const QString& name);

} // namespace pellara
