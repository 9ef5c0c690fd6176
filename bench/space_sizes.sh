#!/usr/bin/env bash
# Sizing the children of a folder holding 200,000 files in 20,000 folders, here: the space
# browser's path for this computer (the engine's sizes route, read through EngineClient by
# space_sizes_tool) against `du -sk *`, `ncdu -o-` and `gdu -n -p` of the same folder in the
# same run; the du script servers get (through servers_listing_tool) is shown beside them.
# Goals: the whole sizing within gdu's time, the first size within 10 % of it.
# Needs BUILD (the build folder holding bin/space_sizes_tool and bin/servers_listing_tool).
set -euo pipefail

source "$(dirname "$0")/engine_common.sh"
tool="$BUILD/bin/space_sizes_tool"
script_tool="$BUILD/bin/servers_listing_tool"
for t in "$tool" "$script_tool"; do [ -x "$t" ] || { echo "falta $t" >&2; exit 1; }; done
command -v ncdu >/dev/null || { echo "falta ncdu (scripts/deps)" >&2; exit 1; }
tops="${SPACE_BENCH_TOPS:-20}"
subs="${SPACE_BENCH_SUBS:-1000}"
files="${SPACE_BENCH_FILES:-10}"
runs="${SPACE_BENCH_RUNS:-10}"

tree="$WORK/tree"
python3 - "$tree" "$tops" "$subs" "$files" <<'PY'
import os, sys
root, tops, subs, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
for t in range(tops):
    for s in range(subs):
        d = os.path.join(root, f"top{t:02d}", f"sub{s:04d}")
        os.makedirs(d)
        for f in range(files):
            with open(os.path.join(d, f"f{f}"), "wb") as h:
                h.write(b"x" * (100 + 37 * f + t))
PY

start_engine engine_port all
hyperfine --warmup 2 --runs "$runs" --style basic --export-json "$WORK/sizes.json" \
  -n app "'$tool' 127.0.0.1:$engine_port '$TOKEN' '$tree' > /dev/null" \
  -n script "'$script_tool' sizes '$tree' > /dev/null" \
  -n du "cd '$tree' && du -sk * > /dev/null" \
  -n ncdu "ncdu -x -o- '$tree' > /dev/null" \
  -n gdu "gdu -n -p '$tree' > /dev/null"

# Time to the first size and to the end, as the page sees them: medians of a few runs.
lines=()
for _ in 1 2 3 4 5 6 7; do lines+=("$("$tool" "127.0.0.1:$engine_port" "$TOKEN" "$tree")"); done

python3 - "$WORK/sizes.json" "${BENCH_RESULTS:-/dev/null}" "${lines[@]}" <<'PY'
import json, statistics, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
median = {name: r["median"] for name, r in results.items()}
runs = [tuple(int(x) for x in line.split()) for line in sys.argv[3:]]
first = statistics.median(r[1] for r in runs) / 1000
total = statistics.median(r[2] for r in runs) / 1000
gdu = median["gdu"]
for name in ("app", "script", "du", "ncdu", "gdu"):
    print(f"{name:6} {median[name]:.3f}s  razão/gdu {median[name] / gdu:.2f}")
print(f"primeiro tamanho em {first * 1000:.0f} ms de {total * 1000:.0f} ms = {first / total * 100:.1f}% (meta ≤ 10%)")
with open(sys.argv[2], "a") as out:
    out.write(f"space browser sizes here, 200k files\t{median['app'] * 1000:.0f} ms\t"
              f"gdu {gdu * 1000:.0f} ms\t{median['app'] / gdu:.2f}\t1.0\n")
    out.write(f"space browser first size / whole sizing\t{first * 1000:.0f} ms\t"
              f"whole {total * 1000:.0f} ms\t{first / total:.3f}\t0.10\n")
PY
