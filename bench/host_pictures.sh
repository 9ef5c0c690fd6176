#!/usr/bin/env bash
# Item pictures: host icon requests for a folder of 10,000 files of 20 kinds (against one
# request per file), and 12-megapixel photo thumbnails decoded at reduced size (against a
# full decode and scale) in the same run. Optional argument: how many photos (100).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build/bench}"
exe="$build/bin/bench_host_pictures"
if [ ! -x "$exe" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_host_pictures >/dev/null
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$exe" "${1:-100}" \
  | tee "$home/out.txt"
source "$root/bench/bench_result.sh"
# "icons: N pedidos ao host para M itens (limite L = …"; "miniaturas: reduzida … X ms / … Y ms = razão R"
read -r requests items limit < <(sed -n 's/^icons: \([0-9]*\) pedidos ao host para \([0-9]*\) itens (limite \([0-9]*\).*/\1 \2 \3/p' "$home/out.txt")
bench_result "item icons, host requests for $items files" "$requests requests" "limit $limit" \
  "$(printf '%.2f' "$(echo "$requests / $limit" | bc -l)")" 1.0
read -r reduced full ratio < <(sed -n 's/^miniaturas: reduzida ao decodificar \([0-9.]*\) ms .* \([0-9.]*\) ms = razão \([0-9.]*\).*/\1 \2 \3/p' "$home/out.txt")
bench_result "thumbnails, 12 MP photo decoded reduced" "$reduced ms" "full decode + scale $full ms" "$ratio" 0.3
