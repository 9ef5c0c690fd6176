#!/usr/bin/env bash
# The self-update check (self_update_over_atspi.py) under Xvfb, on a private session bus with
# the accessibility bus and a stand-in tray, with a private home and runtime folder that hold
# all it writes. The check ends what it started; where allowed it also runs in a PID
# namespace of its own, so that nothing outlives it even when the test is killed.
# Usage: run_self_update.sh BUILD_DIR RELEASE_SITE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_RUNTIME_DIR=$home/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
namespace=(unshare --pid --fork --kill-child --mount-proc)
[ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user "${namespace[@]:1}")
# Where namespaces are not allowed (some containers), the check's own cleanup has to do.
"${namespace[@]}" true 2>/dev/null || { echo "no PID namespace here"; namespace=(); }
"$here/../../../../tests/support/xvfb_session.sh" "${namespace[@]}" dbus-run-session -- bash -c '
  ready=$HOME/tray-pronto
  /usr/bin/python3 "$1/tray_host.py" "$ready" & tray=$!
  trap "kill $tray 2>/dev/null || true" EXIT
  for _ in $(seq 100); do [ -f "$ready" ] && break; sleep 0.1; done
  [ -f "$ready" ] || { echo "the tray stand-in did not start"; exit 1; }
  /usr/bin/python3 "$1/self_update_over_atspi.py" "$2" "$3" "$HOME/trabalho"
' bash "$here" "$1" "$2"
