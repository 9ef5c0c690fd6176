#pragma once
// The one place that turns a tool name ("ssh", "tar", "sh", …) into the path App runs.
// The tool is looked up on PATH first, so tests can put a recording fake in front of the
// real one; when PATH has none, the usual absolute path of the tool is used.

#include <QString>

namespace pellara {

// The path to run for `name`: the first executable `name` on PATH, else `fallback`, else
// the known location of a standard tool (ssh → /usr/bin/ssh, sh → /bin/sh, tar →
// /usr/bin/tar, …), else `name` itself.
QString toolPath(const QString& name, const QString& fallback = {});

} // namespace pellara
