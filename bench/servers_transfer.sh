#!/usr/bin/env bash
# Download and upload through a loopback sshd: a tree of 10,000 small files and one 1 GiB
# file, with the App's tar-over-ssh transfer against `scp -r` and `rsync -e ssh` of the same
# data in the same run. Records, for each of the four, the App's median against the faster
# peer's (goal: no slower). Needs BUILD (the build folder holding bin/servers_transfer_tool).
set -euo pipefail

BUILD="${BUILD:?set BUILD to the build folder}"
tool="$BUILD/bin/servers_transfer_tool"
[ -x "$tool" ] || { echo "falta $tool" >&2; exit 1; }
files="${SERVERS_BENCH_FILES:-10000}"
big_mib="${SERVERS_BENCH_BIG_MIB:-1024}"
runs="${SERVERS_BENCH_RUNS:-5}"
source "$(dirname "${BASH_SOURCE[0]}")/bench_result.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/servers-bench.XXXXXX")"
cleanup() {
  [ -n "${sshd_pid:-}" ] && kill "$sshd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${SERVERS_BENCH_KEEP:-}" ] && trap - EXIT

. "$(dirname "${BASH_SOURCE[0]}")/sshd_common.sh"
start_sshd "$work"

# Data: the small files spread over 100 folders, and the big file of random bytes.
mkdir -p "$work/src/many" "$work/src/big"
python3 - "$work/src/many" "$files" <<'EOF'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "d%03d" % (i % 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.txt" % i), "wb") as f:
        f.write(os.urandom(64 + i % 2048))
EOF
head -c "$((big_mib * 1024 * 1024))" /dev/urandom > "$work/src/big/grande.bin"

# bench NAME ITEM: download and upload of src/ITEM with the three tools.
bench() {
  local name="$1" item="$2"
  local down="$work/down" up="$work/up"
  hyperfine --runs "$runs" --style basic --export-json "$work/$name-download.json" \
    --prepare "rm -rf '$down' && mkdir -p '$down'" \
    -n tar "'$tool' download 127.0.0.1 '$user' $port '$key' '$work/src' '$item' '$down'" \
    -n scp "scp -q -r -F '$work/ssh_config' -P $port -i '$key' '$dest:$work/src/$item' '$down/'" \
    -n rsync "rsync -a -e 'ssh -p $port -i $key' '$dest:$work/src/$item' '$down/'"
  hyperfine --runs "$runs" --style basic --export-json "$work/$name-upload.json" \
    --prepare "rm -rf '$up' && mkdir -p '$up'" \
    -n tar "'$tool' upload 127.0.0.1 '$user' $port '$key' '$up' '$work/src/$item'" \
    -n scp "scp -q -r -F '$work/ssh_config' -P $port -i '$key' '$work/src/$item' '$dest:$up/'" \
    -n rsync "rsync -a -e 'ssh -p $port -i $key' '$work/src/$item' '$dest:$up/'"
}

bench many many
bench big big

python3 - "$work" "${BENCH_RESULTS:-/dev/null}" <<'EOF'
import json, sys
work, results_file = sys.argv[1], sys.argv[2]
labels = {"many": "10,000 small files", "big": "1 GiB file"}
with open(results_file, "a") as out:
    for name in ("many", "big"):
        for way in ("download", "upload"):
            median = {r["command"]: r["median"] for r in json.load(open(f"{work}/{name}-{way}.json"))["results"]}
            peer = min(("scp", "rsync"), key=lambda p: median[p])
            ratio = median["tar"] / median[peer]
            print(f"{name:5} {way:8} tar {median['tar']:.3f}s  scp {median['scp']:.3f}s  rsync {median['rsync']:.3f}s"
                  f"  razão tar/{peer} {ratio:.2f} (meta ≤ 1.00)")
            out.write(f"ssh {way}, {labels[name]}\t{median['tar'] * 1000:.0f} ms\t"
                      f"{peer} {median[peer] * 1000:.0f} ms\t{ratio:.2f}\t1.0\n")
EOF
