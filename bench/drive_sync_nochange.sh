#!/usr/bin/env bash
# A drive sync with nothing changed over FILES synced files (default 100,000 in 1,000 folders,
# 100 a folder) against `unison -batch` over two local trees of the same files, in the same run.
# Both start already synced: the stand-in holds the files, the drive folder holds them with
# the state a first download leaves, and unison has synced its two trees once. Each round
# runs one sync (upload half, then download half, as with uploads on) and one unison; the best
# round of each counts. Prints the ratio (target ≤ 1.00) and the driver's peak memory per file
# (target ≤ 1 KiB); each round also says whether the sync wrote its state and how much CPU
# the stand-in spent. A sync that passes LIMIT seconds is stopped and reported as unfinished.
#   bench/drive_sync_nochange.sh [FILES]     (or DRIVE_SYNC_FILES; DRIVE_SYNC_FOLDERS,
#                                            DRIVE_SYNC_RUNS=3, DRIVE_SYNC_LIMIT=600)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${BUILD:-$root/build/bench}"
if [ ! -x "$build/bin/drive_sync_bench" ] || [ ! -x "$build/bin/pellara_drive_service" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null
  cmake --build "$build" --target drive_sync_bench pellara_drive_service >/dev/null
fi
command -v unison >/dev/null || { echo "falta unison (scripts/deps)" >&2; exit 1; }
files="${1:-${DRIVE_SYNC_FILES:-100000}}"
folders="${DRIVE_SYNC_FOLDERS:-$(( (files + 99) / 100 ))}"
work="$(mktemp -d "${TMPDIR:-/tmp}/drive-sync-nochange.XXXXXX")"
trap 'rm -rf "$work"' EXIT

PYTHONPATH="$here" python3 - "$build/bin" "$work" "$files" "$folders" \
  "${DRIVE_SYNC_RUNS:-3}" "${DRIVE_SYNC_LIMIT:-600}" <<'PY'
import json, os, subprocess, sys
import drive_sync_world as world

bin_dir, work, files, folders, runs, limit = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
print(f"preparando {files} arquivos em {folders} pastas em {work}", flush=True)
drive = world.make_synced(work, files, folders)
state_file = os.path.join(drive, ".pellara", "sync-state.json")

# unison's two trees: copies of the workspace folder, synced once (its archive made).
trees = [os.path.join(work, "unison-a"), os.path.join(work, "unison-b")]
for tree in trees:
    subprocess.run(["cp", "-a", os.path.join(drive, world.WORKSPACE_FOLDER), tree], check=True)
unison_env = dict(os.environ, UNISON=os.path.join(work, "unison-home"))
unison = ["unison", *trees, "-batch"]
world.timed(unison, env=unison_env)

service = world.Service(os.path.join(bin_dir, "pellara_drive_service"), os.path.join(work, "cloud"))
sync = [os.path.join(bin_dir, "drive_sync_bench"), "sync", service.url, world.TOKEN, drive]
ours, theirs = [], []
unfinished = False
unfinished_peak = None
try:
    for r in range(runs):
        if not unfinished and sum(x["seconds"] for x in ours) < limit:
            before_cpu = service.cpu_seconds()
            before_mtime = os.stat(state_file).st_mtime_ns
            before = open(state_file, "rb").read()
            seconds, peak, out = world.timed(sync, limit=limit)
            if seconds is None:
                unfinished = True
                got = out.strip().splitlines()
                got = got[:1] + got[-1:] if len(got) > 1 else got
                unfinished_peak = peak
                print(f"rodada {r + 1}: a sincronização não terminou em {limit} s"
                      f" (até ali: {'; '.join(got) if got else 'nada'}; pico de memória {peak} KiB)", flush=True)
            else:
                report = json.loads(out)
                done = {k: report[k] for k in ("sent", "updated", "renamed", "downloaded", "moved",
                                               "conflicts", "local_edits", "outside", "failures")}
                if any(done.values()):
                    raise SystemExit(f"a sincronização fez algo quando nada mudou: {done} {report['first_failure']}")
                saved = os.stat(state_file).st_mtime_ns != before_mtime
                same = open(state_file, "rb").read() == before
                ours.append({"seconds": seconds, "peak": peak, "report": report, "saved": saved,
                             "same": same, "cpu": service.cpu_seconds() - before_cpu})
                print(f"rodada {r + 1}: sync {seconds:.2f} s (envio {report['up_ms'] / 1000:.2f} s,"
                      f" download {report['down_ms'] / 1000:.2f} s, {report['already']} já na pasta;"
                      f" CPU do serviço {ours[-1]['cpu']:.2f} s; estado {'gravado' if saved else 'não gravado'}"
                      f"{'' if same else ', com outro conteúdo'})", flush=True)
        seconds, upeak, _ = world.timed(unison, env=unison_env)
        theirs.append({"seconds": seconds, "peak": upeak})
        print(f"rodada {r + 1}: unison -batch {seconds:.2f} s", flush=True)
finally:
    service.stop()

u = min(theirs, key=lambda x: x["seconds"])
print(f"sync sem mudanças, {files} arquivos em {folders} pastas:")
if ours:
    # A run that rewrote the prepared state into another form (a new state format) did more
    # than a run with nothing changed; the runs after it count.
    counted = ours[1:] if not ours[0]["same"] and len(ours) > 1 else ours
    b = min(counted, key=lambda x: x["seconds"])
    peak = max(x["peak"] for x in ours)
    start = b["report"]["start_kib"]
    print(f"  sync {b['seconds']:.2f} s  unison -batch {u['seconds']:.2f} s  razão {b['seconds'] / u['seconds']:.2f}"
          f" (meta ≤ 1.00){'; uma rodada não terminou' if unfinished else ''}")
    print(f"  desse tempo, {b['cpu']:.2f} s ({b['cpu'] / b['seconds'] * 100:.0f} %) foram CPU do serviço stand-in")
    print(f"  memória: pico do driver {peak / 1024:.1f} MiB = {peak / files:.2f} KiB por arquivo (meta ≤ 1 KiB);"
          f" acima do início ({start / 1024:.1f} MiB) {(peak - start) / files:.2f} KiB por arquivo;"
          f" unison {u['peak'] / 1024:.1f} MiB")
    if not ours[0]["same"]:
        print("  aviso: a primeira rodada regravou o estado preparado com outro conteúdo (formato novo?);"
              f" {'valem as rodadas seguintes' if counted is not ours else 'rode com DRIVE_SYNC_RUNS=2 ou mais'}")
else:
    print(f"  sync: não terminou em {limit} s  unison -batch {u['seconds']:.2f} s")
    if unfinished_peak:
        print(f"  memória: pico do driver até ali {unfinished_peak / 1024:.1f} MiB ="
              f" {unfinished_peak / files:.2f} KiB por arquivo (meta ≤ 1 KiB); unison {u['peak'] / 1024:.1f} MiB")
with open(os.environ.get("BENCH_RESULTS", os.devnull), "a", encoding="utf-8") as out:
    work = f"drive sync, nothing changed, {files} files"
    if ours:
        out.write(f"{work}\t{b['seconds']:.2f} s\tunison -batch {u['seconds']:.2f} s\t{b['seconds'] / u['seconds']:.2f}\t1.0\n")
        out.write(f"{work}, peak memory per file (/ 1 KiB)\t{peak / files:.2f} KiB\t1 KiB\t{peak / files:.2f}\t1.0\n")
    else:
        out.write(f"{work}\tnot finished in {limit} s\tunison -batch {u['seconds']:.2f} s\t{limit / u['seconds']:.2f}\t1.0\n")
PY
