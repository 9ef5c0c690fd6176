#!/usr/bin/env bash
# The terminal against xterm and alacritty under the same Xvfb, in the same run:
#  - cat of a 44 MB text file until the shell's prompt is back (whole command, start included,
#    best of RUNS); target: ours <= 1.0x the faster peer;
#  - resident memory of 8 terminals holding 10,000 lines of scrollback each (xterm -sl 10000;
#    summed over its 8 processes); reported.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/bench_result.sh"
build="${BUILD:-$root/build/bench}"
exe="$build/bin/terminal_bench"
if [ ! -x "$exe" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null
  cmake --build "$build" --target terminal_bench key_latency >/dev/null
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" "$@"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/big.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    line = "%07d o rato roeu a roupa do rei de roma; the quick brown fox jumps over the lazy dog\n"
    n = 0
    while f.tell() < 44 * 1000 * 1000:
        f.write(line % n)
        n += 1
PY
runs="${RUNS:-3}"
now() { date +%s%N; }
best() { sort -n | head -1; }
timed() { local t0 t1; t0=$(now); "$@" >/dev/null 2>&1 || return 1; t1=$(now); echo $(( (t1 - t0) / 1000000 )); }
ours() { for _ in $(seq "$runs"); do timed "$exe" cat "$work/big.txt"; done | best; }
peer() { for _ in $(seq "$runs"); do timed "$@" || { echo fail; return; }; done | best; }
o=$(ours)
x=$(peer xterm -geometry 120x40 -e sh -c "cat '$work/big.txt'")
a=$(peer alacritty -o window.dimensions.columns=120 -o window.dimensions.lines=40 -e sh -c "cat '$work/big.txt'")
printf 'cat 44 MB   ours %6s ms   xterm %6s ms   alacritty %6s ms\n' "$o" "$x" "$a"
fastest=$x
if [ "$a" != fail ] && { [ "$x" = fail ] || [ "$a" -lt "$x" ]; }; then fastest=$a; fi
[ "$fastest" != fail ] && printf 'ratio to the faster peer: %.2f\n' "$(echo "$o / $fastest" | bc -l)"
if [ "$a" != fail ]; then
  bench_result "terminal: cat 44 MB to the prompt" "$o ms" "alacritty $a ms" "$(printf '%.2f' "$(echo "$o / $a" | bc -l)")" 1.0
fi

om=$("$exe" memory 8)
pids=()
for _ in $(seq 8); do
  xterm -sl 10000 -geometry 120x20 -e sh -c "seq -f 'linha %g da rolagem com algum texto para ocupar espaço' 1 12000; sleep 30" &
  pids+=($!)
done
sleep 8
xm=0
for p in "${pids[@]}"; do
  k=$(awk '/VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
  xm=$((xm + k))
done
kill "${pids[@]}" 2>/dev/null || true
printf 'memory 8 x 10,000 lines   ours %8d KB   xterm %8d KB   ratio %.2f\n' "$om" "$xm" "$(echo "$om / $xm" | bc -l)"
# Goal: no more than before (128 MB for the whole program), recorded against xterm's figure.
bench_result "terminal: memory, 8 x 10,000 lines" "$om KB" "xterm $xm KB" "$(printf '%.2f' "$(echo "$om / $xm" | bc -l)")" \
  "$(printf '%.2f' "$(echo "128000 / $xm" | bc -l)")"

# Key press to the echoed character painted, with the screen full (XTest press, XDamage report).
lat="$build/bin/key_latency"
if [ -x "$lat" ] && command -v xdotool >/dev/null; then
  focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; xdotool mousemove --window "$1" 200 200; }
  "$exe" type & p=$!
  sleep 3
  focus "$(xdotool search --name pellara-bench | head -1)"
  read -r om9 o90 < <("$lat" 60)
  kill $p
  xterm -geometry 120x40 -e sh -c 'seq 1 1000; exec sh' 2>/dev/null & p=$!
  sleep 3
  focus "$(xdotool search --class xterm | head -1)"
  read -r xm9 x90 < <("$lat" 60)
  kill $p
  printf 'key to paint (median, p90)   ours %s / %s ms   xterm %s / %s ms   ratio %.2f\n' \
    "$om9" "$o90" "$xm9" "$x90" "$(echo "$om9 / $xm9" | bc -l)"
  bench_result "terminal: key press to painted echo (median)" "$om9 ms" "xterm $xm9 ms" \
    "$(printf '%.2f' "$(echo "$om9 / $xm9" | bc -l)")" 1.0
fi
source "$root/bench/bench_result.sh"
if [ "$fastest" != fail ]; then
  bench_result "terminal, cat 44 MB to the prompt" "$o ms" "faster of xterm, alacritty $fastest ms" \
    "$(printf '%.2f' "$(echo "$o / $fastest" | bc -l)")" 1.0
fi
