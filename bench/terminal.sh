#!/usr/bin/env bash
# The terminal against xterm and alacritty under the same Xvfb, in the same run:
#  - cat of a 44 MB text file until the shell's prompt is back (whole command, start included,
#    median of RUNS, ours and the peers taking turns); target: ours <= 1.0x alacritty;
#  - resident memory of 8 terminals holding 10,000 lines of scrollback each (xterm -sl 10000;
#    summed over its 8 processes); reported;
#  - key press to the echoed character painted (XTest press, XDamage report), the median over
#    ROUNDS rounds of presses, ours and xterm taking turns; target: ours <= 1.0x xterm.
# A peer that fails to start is recorded as "fail" and the rest still runs.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/bench_result.sh"
build="${BUILD:-$root/build/bench}"
exe="$build/bin/terminal_bench"
lat="$build/bin/key_latency"
if [ ! -x "$exe" ] || [ ! -x "$lat" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null || exit 1
  cmake --build "$build" --target terminal_bench key_latency >/dev/null || exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" "$@"
fi
# Our windows go to this display, not to an offscreen platform (scripts/bench sets one).
export QT_QPA_PLATFORM=xcb
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/big.txt" <<'PY' || exit 1
import sys
with open(sys.argv[1], "w") as f:
    line = "%07d o rato roeu a roupa do rei de roma; the quick brown fox jumps over the lazy dog\n"
    n = 0
    while f.tell() < 44 * 1000 * 1000:
        f.write(line % n)
        n += 1
PY
runs="${RUNS:-5}"
rounds="${ROUNDS:-3}"
# xterm's default bitmap font is often missing under Xvfb; the same outline font as ours.
xterm=(xterm -fa 'DejaVu Sans Mono' -fs 12)
now() { date +%s%N; }
# median of the numbers on stdin; "fail" when there are none
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "fail"; else print v[int((NR + 1) / 2)] }'; }
ratio() { if [ "$1" = fail ] || [ "$2" = fail ]; then echo fail; else printf '%.2f' "$(echo "$1 / $2" | bc -l)"; fi; }
timed() { local t0 t1; t0=$(now); "$@" >/dev/null 2>&1 || return 1; t1=$(now); echo $(( (t1 - t0) / 1000000 )); }

# cat: the three take turns, so a machine getting busier weighs on each alike.
: >"$work/o" >"$work/x" >"$work/a"
for _ in $(seq "$runs"); do
  timed "$exe" cat "$work/big.txt" >>"$work/o"
  timed "${xterm[@]}" -geometry 120x40 -e sh -c "cat '$work/big.txt'" >>"$work/x"
  timed alacritty -o window.dimensions.columns=120 -o window.dimensions.lines=40 -e sh -c "cat '$work/big.txt'" >>"$work/a"
done
o=$(median <"$work/o"); x=$(median <"$work/x"); a=$(median <"$work/a")
printf 'cat 44 MB (median of %s)   ours %6s ms   xterm %6s ms   alacritty %6s ms\n' "$runs" "$o" "$x" "$a"
printf '  runs: ours %s | xterm %s | alacritty %s\n' "$(tr '\n' ' ' <"$work/o")" "$(tr '\n' ' ' <"$work/x")" "$(tr '\n' ' ' <"$work/a")"
bench_result "terminal: cat 44 MB to the prompt" "$o ms" "alacritty $a ms" "$(ratio "$o" "$a")" 1.0

# Memory.
om=$("$exe" memory 8 2>/dev/null) || om=fail
pids=()
for _ in $(seq 8); do
  "${xterm[@]}" -sl 10000 -geometry 120x20 -e sh -c "seq -f 'linha %g da rolagem com algum texto para ocupar espaço' 1 12000; sleep 30" 2>/dev/null &
  pids+=($!)
done
sleep 8
xm=0
for p in "${pids[@]}"; do
  k=$(awk '/VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null); xm=$((xm + ${k:-0}))
done
kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null
[ "$xm" -gt 0 ] || xm=fail
printf 'memory 8 x 10,000 lines   ours %8s KB   xterm %8s KB   ratio %s\n' "$om" "$xm" "$(ratio "$om" "$xm")"
# Goal: no more than before (128 MB for the whole program), recorded against xterm's figure.
goal=fail; [ "$xm" != fail ] && goal=$(printf '%.2f' "$(echo "128000 / $xm" | bc -l)")
bench_result "terminal: memory, 8 x 10,000 lines" "$om KB" "xterm $xm KB" "$(ratio "$om" "$xm")" "$goal"

# Key press to the echoed character painted, with the screen full.
if ! command -v xdotool >/dev/null; then
  echo "key to paint: xdotool missing" >&2
  bench_result "terminal: key press to painted echo (median)" "fail" "xterm fail" fail 1.0
  exit 0
fi
# window ARGS...: the id of the first window xdotool finds, waiting up to 10 s for it
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search "$@" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# latency PID ARGS...: key_latency's median (ms) in the window found by ARGS, then ends PID
latency() {
  local p=$1 id m p90; shift
  if id=$(window "$@"); then
    sleep 1.5 # the screen filled and settled
    timeout 5 xdotool windowactivate --sync "$id" >/dev/null 2>&1 || timeout 5 xdotool windowfocus --sync "$id" >/dev/null 2>&1
    xdotool mousemove --window "$id" 200 200 >/dev/null 2>&1
    read -r m p90 < <(timeout 60 "$lat" 40) || m=
  fi
  kill "$p" 2>/dev/null; wait "$p" 2>/dev/null
  echo "${m:-}"
}
: >"$work/ko" >"$work/kx"
for _ in $(seq "$rounds"); do
  "$exe" type 2>/dev/null & p=$!
  latency "$p" --name pellara-bench >>"$work/ko"
  "${xterm[@]}" -geometry 120x40 -e sh -c 'seq 1 1000; exec sh' 2>/dev/null & p=$!
  latency "$p" --class xterm >>"$work/kx"
done
sed -i '/^$/d' "$work/ko" "$work/kx"
om9=$(median <"$work/ko"); xm9=$(median <"$work/kx")
printf 'key to paint (median of %s rounds)   ours %s ms   xterm %s ms   ratio %s\n' "$rounds" "$om9" "$xm9" "$(ratio "$om9" "$xm9")"
printf '  rounds: ours %s | xterm %s\n' "$(tr '\n' ' ' <"$work/ko")" "$(tr '\n' ' ' <"$work/kx")"
bench_result "terminal: key press to painted echo (median)" "$om9 ms" "xterm $xm9 ms" "$(ratio "$om9" "$xm9")" 1.0
exit 0
