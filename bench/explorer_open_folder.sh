#!/usr/bin/env bash
# The whole window navigating to a folder of 100,000 files until its first rows are painted
# (the real page through the real engine), against ls -lU of that folder in the same run;
# then scrolling to the end and back. Beside each, the UI thread's longest block.
# Medians of RUNS runs (each a fresh process, warm caches on both sides).
# Targets: first rows <= 1.0x ls -lU; longest block <= 50 ms while loading and scrolling.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build/bench}"
source "$root/bench/bench_result.sh"
exe="$build/bin/explorer_open_folder_bench"
[ -x "$exe" ] || { echo "not built: $exe (configure with -DPELLARA_BENCH=ON)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "missing hyperfine (run scripts/deps)" >&2; exit 1; }
count="${COUNT:-100000}"
runs="${RUNS:-5}"
work="$(mktemp -d /tmp/pellara-open-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/big"
python3 - "$work/big" "$count" <<'PY'
import os, sys
folder, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    with open(os.path.join(folder, "arquivo_%06d.txt" % i), "wb") as f:
        f.write(b"x" * (i % 5000))
PY
ls -lU "$work/big" >/dev/null # warm the cache

hyperfine -N --warmup 2 --runs 10 --export-json "$work/ls.json" "ls -lU $work/big" >/dev/null
peer_ms="$(python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$work/ls.json")"

: >"$work/ours.txt"
for _ in $(seq "$runs"); do
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_DATA_HOME="$work/home/.local/share" "$exe" "$work/big" >>"$work/ours.txt" 2>"$work/stderr.txt" \
    || { cat "$work/stderr.txt" >&2; exit 1; }
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v c="$1" '{ print $c }' "$work/ours.txt" | median; }
first="$(col 1)"; block="$(col 2)"; scroll="$(col 3)"; scroll_block="$(col 4)"
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
printf 'first rows    ours %8.1f ms   ls -lU %8.1f ms   ratio %.2f\n' "$first" "$peer_ms" "$(ratio "$first" "$peer_ms")"
printf 'longest block while loading %8.1f ms (goal <= 50)\n' "$block"
printf 'scroll to the end and back %8.1f ms, longest block %8.1f ms (goal <= 50)\n' "$scroll" "$scroll_block"
bench_result "100k folder, navigate to first painted rows" "$first ms" "ls -lU $peer_ms ms" "$(ratio "$first" "$peer_ms")" 1.0
bench_result "100k folder, longest UI block while loading (/ 50 ms)" "$block ms" "50 ms" \
  "$(ratio "$block" 50)" 1.0
bench_result "100k folder, longest UI block scrolling to end and back (/ 50 ms)" "$scroll_block ms" "50 ms" \
  "$(ratio "$scroll_block" 50)" 1.0
