#!/usr/bin/env bash
# The window under Xvfb on a private session bus (the accessibility bus is started on demand
# by at-spi2-core's service file), with Qt's bridge on, read by the pyatspi check.
# Usage: run_bridge_check.sh WINDOW_PROGRAM CHECK_SCRIPT (Debian's python3, where pyatspi lives).
set -euo pipefail
window=$1
check=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Desktop" "$home/Documents" "$home/Downloads"
export HOME=$home XDG_RUNTIME_DIR=$home/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
exec "$(dirname "$0")/../../../../tests/support/xvfb_session.sh" dbus-run-session -- bash -c '
  export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
  "$1" & pid=$!
  trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT
  /usr/bin/python3 "$2" "$(basename "$1")"
' bash "$window" "$check"
