#!/usr/bin/env bash
# Listing of 100,000 files against ls -lU and find -printf; usage of 200,000 files in 20,000 folders
# against du -sb (2 cores) and gdu -n -p (all cores). Same warm trees, one run.
source "$(dirname "$0")/engine_common.sh"

echo "building trees under $WORK"
python3 - "$WORK" <<'PY'
import os, sys
w = sys.argv[1]
flat = os.path.join(w, "flat"); os.mkdir(flat)
for i in range(100000):
    open(os.path.join(flat, f"f{i:06d}"), "wb").close()
tree = os.path.join(w, "tree"); os.mkdir(tree)
for d in range(20000):
    p = os.path.join(tree, f"a{d % 100:02d}", f"d{d:05d}")
    os.makedirs(p)
    for f in range(10):
        with open(os.path.join(p, f"f{f}"), "wb") as out:
            out.write(b"x" * ((d * 7 + f * 13) % 4000))
PY
FLAT="$WORK/flat"; TREE="$WORK/tree"
ls -lU "$FLAT" >/dev/null; du -sb "$TREE" >/dev/null  # warm the caches

start_engine ALL all
start_engine TWO 0,1

# The parallel walk must give exactly the sequential answer.
python3 - "$TREE" "$(engine_get "$ALL" "/api/v1/usage?path=$TREE")" "$(engine_get "$TWO" "/api/v1/usage?path=$TREE")" <<'PY'
import json, os, sys
root = sys.argv[1]
total = files = 0
for d, _, names in os.walk(root):
    for n in names:
        st = os.lstat(os.path.join(d, n)); total += st.st_size; files += 1
for raw in sys.argv[2:]:
    u = json.loads(raw)
    assert (u["totalBytes"], u["files"]) == (total, files), (u["totalBytes"], u["files"], total, files)
print(f"usage answer checked: {files} files, {total} bytes")
PY

echo "cores: $(nproc)"
compare "list 100k vs ls -lU" "$WORK/list.json" "$(engine_cmd "$ALL" "/api/v1/list?path=$FLAT")" "sh -c 'ls -lU $FLAT >/dev/null'"
compare "list 100k vs find -printf" "$WORK/find.json" "$(engine_cmd "$ALL" "/api/v1/list?path=$FLAT")" "sh -c 'find $FLAT -mindepth 1 -maxdepth 1 -printf \"%y %s %T@ %f\\n\" >/dev/null'"
compare "list 100k vs find -printf (2 cores)" "$WORK/find2.json" "$(engine_cmd "$TWO" "/api/v1/list?path=$FLAT")" "sh -c 'find $FLAT -mindepth 1 -maxdepth 1 -printf \"%y %s %T@ %f\\n\" >/dev/null'" 0,1
compare "usage vs du -sb (2 cores)" "$WORK/du2.json" "$(engine_cmd "$TWO" "/api/v1/usage?path=$TREE")" "du -sb $TREE" 0,1
compare "usage vs du -sb (all cores)" "$WORK/du.json" "$(engine_cmd "$ALL" "/api/v1/usage?path=$TREE")" "du -sb $TREE"
compare "usage vs gdu -n -p (all cores)" "$WORK/gdu.json" "$(engine_cmd "$ALL" "/api/v1/usage?path=$TREE")" "gdu -n -p $TREE"

echo "peak memory (KiB): engine $(engine_peak_kib "$ALL_PID"), ls -lU $(peak_kib ls -lU "$FLAT"), du -sb $(peak_kib du -sb "$TREE"), gdu $(peak_kib gdu -n -p "$TREE")"

# Memory of listings in flight, against the answer's size, and what stays held afterwards.
start_engine MEM all
base_kib=$(awk '/VmRSS/ {print $2}' "/proc/$MEM_PID/status")
answer_kib=$(( $(engine_get "$MEM" "/api/v1/list?path=$FLAT" | wc -c) / 1024 ))
one_kib=$(engine_peak_kib "$MEM_PID")
listers=()
for _ in 1 2 3 4 5 6; do engine_get "$MEM" "/api/v1/list?path=$FLAT" >/dev/null & listers+=("$!"); done
wait "${listers[@]}"
sleep 1
echo "listing memory (KiB): answer $answer_kib, at rest $base_kib, one listing peak $one_kib" \
  "($(( (one_kib - base_kib) * 100 / answer_kib ))% of the answer), six at once peak $(engine_peak_kib "$MEM_PID")," \
  "held afterwards $(awk '/VmRSS/ {print $2}' "/proc/$MEM_PID/status")"
