#!/usr/bin/env bash
# The UI thread while the engine's listing of a folder of 100,000 files arrives: the longest
# a 1 ms timer on it was kept waiting, and the time until the records are there. Ours is
# EngineClient::list (the answer decoded into records); the peer reads the same answer with
# a plain QNetworkReply and decodes nothing, so its stall is what the transfer alone costs.
# Each side in its own process, median of RUNS. Target: ours' worst stall <= 2x the peer's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build/bench}"
exe="$build/bin/engine_client_decode_bench"
if [ ! -x "$exe" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null
  cmake --build "$build" --target engine_client_decode_bench pellara_explorer_engine >/dev/null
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
ls -l "$work/big" >/dev/null # warm
runs="${RUNS:-7}"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
measure() {
  local side=$1 stalls="" totals="" n
  for _ in $(seq "$runs"); do
    read -r s t n < <(HOME="$work" "$exe" "$side" "$work/big")
    [ "$n" -eq "$count" ] || { echo "$side: $n entries, expected $count" >&2; exit 1; }
    stalls+="$s"$'\n'; totals+="$t"$'\n'
  done
  echo "$(printf '%s' "$stalls" | median) $(printf '%s' "$totals" | median)"
}
read -r os ot < <(measure ours)
read -r ps pt < <(measure peer)
printf 'worst UI stall  ours %8.2f ms   peer %8.2f ms   ratio %.2f\n' "$os" "$ps" "$(echo "$os / $ps" | bc -l)"
printf 'until records   ours %8.2f ms   peer %8.2f ms   ratio %.2f\n' "$ot" "$pt" "$(echo "$ot / $pt" | bc -l)"
source "$root/bench/bench_result.sh"
bench_result "engine client, 100k listing: worst UI stall" "$os ms" "QNetworkReply read $ps ms" \
  "$(printf '%.2f' "$(echo "$os / $ps" | bc -l)")" 2.0
