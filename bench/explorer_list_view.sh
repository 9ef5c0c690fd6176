#!/usr/bin/env bash
# Opening a folder of 100,000 files in the list view, against QFileSystemModel with a
# QTreeView opening the same folder in the same run: time from the listing's answer to the
# first painted rows, time to scroll one page, and peak memory (each side in its own
# process). Prints both sides and the ratios ours / Qt; lower is better.
# Targets: first rows <= 1.0x, scrolling <= 1.0x, memory <= 1.5x.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build/bench}"
exe="$build/bin/explorer_list_view_bench"
if [ ! -x "$exe" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null
  cmake --build "$build" --target explorer_list_view_bench pellara_explorer_engine >/dev/null
fi
count="${COUNT:-100000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/big"
python3 - "$work/big" "$count" <<'PY'
import os, sys
folder, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    open(os.path.join(folder, "arquivo_%06d.txt" % i), "w").close()
PY
runs="${RUNS:-3}"
best() { sort -n | head -1; }
measure() {
  local side=$1 firsts="" scrolls="" mems=""
  for _ in $(seq "$runs"); do
    read -r f s m < <(HOME="$work" "$exe" "$side" "$work/big")
    firsts+="$f"$'\n'; scrolls+="$s"$'\n'; mems+="$m"$'\n'
  done
  echo "$(printf '%s' "$firsts" | best) $(printf '%s' "$scrolls" | best) $(printf '%s' "$mems" | best)"
}
read -r of os om < <(measure ours)
read -r qf qs qm < <(measure qt)
printf 'first rows   ours %8.2f ms   qt %8.2f ms   ratio %.2f\n' "$of" "$qf" "$(echo "$of / $qf" | bc -l)"
printf 'scroll page  ours %8.2f ms   qt %8.2f ms   ratio %.2f\n' "$os" "$qs" "$(echo "$os / $qs" | bc -l)"
printf 'peak memory  ours %8d KB   qt %8d KB   ratio %.2f\n' "$om" "$qm" "$(echo "$om / $qm" | bc -l)"
source "$root/bench/bench_result.sh"
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
bench_result "list view, 100k answer to first rows" "$of ms" "QFileSystemModel $qf ms" "$(ratio "$of" "$qf")" 1.0
bench_result "list view, 100k scroll one page" "$os ms" "QFileSystemModel $qs ms" "$(ratio "$os" "$qs")" 1.0
bench_result "list view, 100k peak memory" "$om KB" "QFileSystemModel $qm KB" "$(ratio "$om" "$qm")" 1.5
