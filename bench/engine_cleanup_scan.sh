#!/usr/bin/env bash
# Cleanup scan of a target with 2,000 first-level folders holding 200,000 files, against
# du -s -b of each entry (2 cores) and gdu -n -p of the target (all cores).
source "$(dirname "$0")/engine_common.sh"

HOME_DIR="$WORK/home"; TARGET="$HOME_DIR/.cache"
echo "building the target under $TARGET"
python3 - "$TARGET" <<'PY'
import os, sys
t = sys.argv[1]
for e in range(2000):
    for s in range(4):
        p = os.path.join(t, f"entry{e:04d}", f"s{s}")
        os.makedirs(p)
        for f in range(25):
            with open(os.path.join(p, f"f{f}"), "wb") as out:
                out.write(b"y" * ((e * 11 + s * 5 + f * 3) % 3000))
PY
du -s -b "$TARGET"/* >/dev/null  # warm

start_engine ALL all HOME="$HOME_DIR" XDG_CACHE_HOME="$TARGET"
start_engine TWO 0,1 HOME="$HOME_DIR" XDG_CACHE_HOME="$TARGET"

engine_get "$ALL" "/api/v1/cleanup/scan?target=user-caches" >"$WORK/scan-all.json"
engine_get "$TWO" "/api/v1/cleanup/scan?target=user-caches" >"$WORK/scan-two.json"
python3 - "$TARGET" "$WORK/scan-all.json" "$WORK/scan-two.json" <<'PY'
import json, os, sys
t = sys.argv[1]
want = {}
for e in os.listdir(t):
    total = 0
    for d, _, names in os.walk(os.path.join(t, e)):
        total += sum(os.lstat(os.path.join(d, n)).st_size for n in names)
    want[e] = total
for path in sys.argv[2:]:
    got = {i["name"]: i["sizeBytes"] for i in json.load(open(path))}
    assert got == want, "scan sizes differ from a sequential count"
print(f"scan answer checked: {len(want)} entries")
PY

echo "cores: $(nproc)"
compare "scan vs du -s -b each (2 cores)" "$WORK/du2.json" "$(engine_cmd "$TWO" "/api/v1/cleanup/scan?target=user-caches")" "sh -c 'du -s -b $TARGET/* >/dev/null'" 0,1
compare "scan vs du -s -b each (all cores)" "$WORK/du.json" "$(engine_cmd "$ALL" "/api/v1/cleanup/scan?target=user-caches")" "sh -c 'du -s -b $TARGET/* >/dev/null'"
compare "scan vs gdu -n -p (all cores)" "$WORK/gdu.json" "$(engine_cmd "$ALL" "/api/v1/cleanup/scan?target=user-caches")" "gdu -n -p $TARGET"

echo "peak memory (KiB): engine $(engine_peak_kib "$ALL_PID"), du $(peak_kib sh -c "du -s -b $TARGET/* >/dev/null"), gdu $(peak_kib gdu -n -p "$TARGET")"
