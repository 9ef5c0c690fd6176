#!/usr/bin/env bash
# xvfb_session.sh COMMAND [ARGS...]: runs the command with DISPLAY on a private Xvfb server
# (1400x900, 24 bits) that picks a free display itself (-displayfd), so tests started at the
# same moment never race for one as `xvfb-run -a` does. The server ends with the command.
# -noreset: by default the server resets when its last client leaves, and a program that
# connects during that reset is refused.
set -euo pipefail
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$number" 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 200); do
  [ -s "$number" ] && break
  kill -0 $server 2>/dev/null || { echo "Xvfb did not start"; exit 1; }
  sleep 0.05
done
[ -s "$number" ] || { echo "Xvfb gave no display"; exit 1; }
DISPLAY=":$(head -n1 "$number")" "$@"
