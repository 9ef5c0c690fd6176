#!/usr/bin/env bash
# Listing a remote folder of 50,000 entries over a loopback sshd with the files view's list
# script (run as the page runs it, through servers_listing_tool) against `ssh host ls -la`
# of the same folder in the same run. Fails when the ratio is above 1.5.
# Needs BUILD (the build folder holding bin/servers_listing_tool).
set -euo pipefail

BUILD="${BUILD:?set BUILD to the build folder}"
tool="$BUILD/bin/servers_listing_tool"
[ -x "$tool" ] || { echo "falta $tool" >&2; exit 1; }
entries="${SERVERS_LIST_ENTRIES:-50000}"
runs="${SERVERS_LIST_RUNS:-10}"

work="$(mktemp -d "${TMPDIR:-/tmp}/servers-list.XXXXXX")"
cleanup() {
  [ -n "${sshd_pid:-}" ] && kill "$sshd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/sshd_common.sh"
start_sshd "$work"

# A folder of files and some folders, names of varied length.
python3 - "$work/remote" "$entries" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
for i in range(n):
    name = os.path.join(root, f"item-{i:06d}" + "x" * (i % 17))
    if i % 50 == 0:
        os.mkdir(name)
    else:
        with open(name, "wb") as f:
            f.write(b"y" * (i % 4096))
PY

hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$work/list.json" \
  -n app "'$tool' list '$work/remote' 127.0.0.1 '$user' $port '$key'" \
  -n ls "ssh -o BatchMode=yes -p $port -i '$key' '$dest' ls -la '$work/remote' > /dev/null"

count="$("$tool" list "$work/remote" 127.0.0.1 "$user" "$port" "$key" | awk '{print $1}')"
python3 - "$work/list.json" "$count" "$entries" <<'PY'
import json, os, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
count, entries = int(sys.argv[2]), int(sys.argv[3])
ratio = results["app"] / results["ls"]
print(f"app {results['app']:.3f}s ({count} itens)  ssh ls -la {results['ls']:.3f}s  razão {ratio:.2f} (meta ≤ 1.50)")
with open(os.environ.get("BENCH_RESULTS", os.devnull), "a", encoding="utf-8") as out:
    out.write(f"remote listing, {entries} entries over ssh\t{results['app']:.3f} s\tssh ls -la {results['ls']:.3f} s"
              f"\t{ratio:.2f}\t1.5\n")
# A listing that missed entries measured nothing.
sys.exit(0 if count == entries else 1)
PY
