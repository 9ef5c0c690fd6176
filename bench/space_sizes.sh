#!/usr/bin/env bash
# Sizing the children of a folder holding 200,000 files in 20,000 folders, here, with the
# space browser's size script (run as the page runs it, through servers_listing_tool)
# against `du -sk *`, `ncdu -o-` and `gdu -n -p` of the same folder in the same run.
# Fails unless the first size arrives before 10 % of du's time and the whole run takes at
# most du's time. Needs BUILD (the build folder holding bin/servers_listing_tool).
set -euo pipefail

BUILD="${BUILD:?set BUILD to the build folder}"
tool="$BUILD/bin/servers_listing_tool"
[ -x "$tool" ] || { echo "falta $tool" >&2; exit 1; }
tops="${SPACE_BENCH_TOPS:-20}"
subs="${SPACE_BENCH_SUBS:-1000}"
files="${SPACE_BENCH_FILES:-10}"
runs="${SPACE_BENCH_RUNS:-10}"

work="$(mktemp -d "${TMPDIR:-/tmp}/space-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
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

hyperfine --warmup 2 --runs "$runs" --style basic --export-json "$work/sizes.json" \
  -n app "'$tool' sizes '$tree'" \
  -n du "cd '$tree' && du -sk * > /dev/null" \
  -n ncdu "ncdu -x -o- '$tree' > /dev/null" \
  -n gdu "gdu -n -p '$tree' > /dev/null"

# Time to the first size, as the page sees it: the median of a few runs.
firsts=()
for _ in 1 2 3 4 5; do firsts+=("$("$tool" sizes "$tree" | awk '{print $2}')"); done

python3 - "$work/sizes.json" "${firsts[@]}" <<'PY'
import json, statistics, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
first = statistics.median(float(x) for x in sys.argv[2:]) / 1000
du = results["du"]
for name in ("app", "du", "ncdu", "gdu"):
    print(f"{name:5} {results[name]:.3f}s  razão/du {results[name] / du:.2f}")
print(f"primeiro tamanho em {first * 1000:.0f} ms = {first / du * 100:.1f}% do tempo do du (meta < 10%)")
ok = first < 0.1 * du and results["app"] <= 1.0 * du
print(f"total app/du {results['app'] / du:.2f} (meta ≤ 1.00): {'ok' if ok else 'FALHOU'}")
import os
with open(os.environ.get("BENCH_RESULTS", os.devnull), "a", encoding="utf-8") as out:
    out.write(f"space sizes, all items\t{results['app']:.3f} s\tdu -sk * {du:.3f} s\t{results['app'] / du:.2f}\t1.0\n")
    out.write(f"space sizes, first size (/ du)\t{first * 1000:.0f} ms\tdu -sk * {du:.3f} s\t{first / du:.2f}\t0.1\n")
PY
