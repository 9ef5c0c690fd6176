# Shared by the engine benchmarks: start an engine, time commands with hyperfine, ratios.
# Expects BUILD (the build folder) in the environment.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_result.sh"
: "${BUILD:?BUILD must name the build folder}"
ENGINE_BIN="$BUILD/bin/pellara_explorer_engine"
[ -x "$ENGINE_BIN" ] || { echo "engine not built: $ENGINE_BIN" >&2; exit 1; }
for tool in hyperfine gdu curl python3 /usr/bin/time taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/deps)" >&2; exit 1; }
done
WORK="$(mktemp -d /tmp/pellara-bench-XXXXXX)"
ENGINE_PIDS=()
TOKEN="bench-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
cleanup() {
  for p in "${ENGINE_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# start_engine VAR CPUS [ENV...]: starts an engine on CPUS ("all" or a taskset list); VAR gets its port.
start_engine() {
  local var="$1" cpus="$2"; shift 2
  local port; port="$(free_port)"
  local pin=()
  [ "$cpus" != all ] && pin=(taskset -c "$cpus")
  env "$@" EXPLORER_ADDR="127.0.0.1:$port" EXPLORER_TOKEN="$TOKEN" "${pin[@]}" "$ENGINE_BIN" 2>"$WORK/engine-$port.log" &
  ENGINE_PIDS+=("$!")
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && break
    sleep 0.05
  done
  printf -v "$var" '%s' "$port"
  printf -v "${var}_PID" '%s' "$!"
}

engine_url() { echo "http://127.0.0.1:$1$2"; }
engine_get() { curl -sf -H "X-Explorer-Token: $TOKEN" "$(engine_url "$1" "$2")"; }
engine_cmd() { echo "curl -sf -o /dev/null -H 'X-Explorer-Token: $TOKEN' '$(engine_url "$1" "$2")'"; }

# compare NAME JSON_OUT CMD_ENGINE CMD_PEER [CPUS]: hyperfine both, print the ratio of medians
# and record it as a goal of at most 1.0 x the peer.
compare() {
  local name="$1" out="$2" eng="$3" peer="$4" cpus="${5:-all}"
  local pin=""
  [ "$cpus" != all ] && pin="taskset -c $cpus "
  hyperfine -N --warmup 2 --runs "${RUNS:-10}" --export-json "$out" -n engine "$eng" -n peer "$pin$peer" >/dev/null
  python3 - "$name" "$out" "$out.row" <<'PY'
import json, sys
name, path = sys.argv[1], sys.argv[2]
r = {x["command"]: x for x in json.load(open(path))["results"]}
e, p = r["engine"]["median"], r["peer"]["median"]
print(f"{name}: engine {e*1000:.1f} ms, peer {p*1000:.1f} ms, ratio {e/p:.2f}")
print(f"{e*1000:.1f} ms\t{p*1000:.1f} ms\t{e/p:.2f}", file=open(sys.argv[3], "w"))
PY
  local ours peer ratio
  IFS=$'\t' read -r ours peer ratio <"$out.row"
  bench_result "engine $name" "$ours" "${name##* vs } $peer" "$ratio" 1.0
}

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
engine_peak_kib() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }
