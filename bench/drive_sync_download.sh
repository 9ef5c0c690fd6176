#!/usr/bin/env bash
# A first download of FILES files of 1 MiB (default 1,000 in 10 folders) from the drive service
# stand-in into an empty drive folder, against curl fetching the same files from the same
# stand-in with `--parallel --parallel-max P`, in the same run: curl at the download run's
# parallelism (PARALLEL, the files it fetches at once: 8), and at 8 too when PARALLEL is
# another. Each round starts from empty folders; the best round of each counts. Prints the ratios (target ≤ 1.20 against
# curl at the same parallelism).
#   bench/drive_sync_download.sh [FILES]     (or DRIVE_SYNC_FILES; DRIVE_SYNC_MIB=1,
#                                            DRIVE_SYNC_PARALLEL=8, DRIVE_SYNC_RUNS=3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${BUILD:-$root/build/bench}"
if [ ! -x "$build/bin/drive_sync_bench" ] || [ ! -x "$build/bin/pellara_drive_service" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null
  cmake --build "$build" --target drive_sync_bench pellara_drive_service >/dev/null
fi
command -v curl >/dev/null || { echo "falta curl (scripts/deps)" >&2; exit 1; }
files="${1:-${DRIVE_SYNC_FILES:-1000}}"
work="$(mktemp -d "${TMPDIR:-/tmp}/drive-sync-download.XXXXXX")"
trap 'rm -rf "$work"' EXIT

PYTHONPATH="$here" python3 - "$build/bin" "$work" "$files" "${DRIVE_SYNC_MIB:-1}" \
  "${DRIVE_SYNC_PARALLEL:-8}" "${DRIVE_SYNC_RUNS:-3}" <<'PY'
import hashlib, json, os, shutil, sys
import drive_sync_world as world

bin_dir, work, files, mib, parallel, runs = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
folders = max(1, files // 100)
print(f"preparando {files} arquivos de {mib} MiB em {folders} pastas em {work}", flush=True)
cloud = world.make_cloud_only(work, files, folders, mib << 20)
service = world.Service(os.path.join(bin_dir, "pellara_drive_service"), os.path.join(work, "cloud"))
drive = os.path.join(work, "drive")
fetched = os.path.join(work, "curl")
with open(os.path.join(work, "curl.cfg"), "w") as cfg:
    for rel, item_id in cloud:
        cfg.write(f'url = "{service.url}/api/v1/files/{item_id}/download"\noutput = "{fetched}/{rel}"\n')


def curl(p):
    return ["curl", "-sS", "--fail", "--create-dirs", "--parallel", "--parallel-max", str(p),
            "-H", f"X-Auth-Token: {world.TOKEN}", "-K", os.path.join(work, "curl.cfg")]


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    os.sync()  # the last round's writes do not land in this one


def check(folder):
    """Every file there, whole (its checksum is the cloud's)."""
    want = {}
    for item in json.load(open(os.path.join(work, "cloud", "items.json")))["items"]:
        if not item["folder"]:
            want[item["id"]] = item["checksum"]
    for rel, item_id in cloud:
        with open(os.path.join(folder, rel), "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != want[item_id]:
                raise SystemExit(f"{folder}/{rel} difere da nuvem")


peers = sorted({parallel, 8})
best = {}
try:
    for r in range(runs):
        fresh(drive)
        seconds, _, out = world.timed([os.path.join(bin_dir, "drive_sync_bench"), "download", service.url,
                                          world.TOKEN, drive])
        report = json.loads(out)
        if report["downloaded"] != files or report["failures"]:
            raise SystemExit(f"o download não trouxe tudo: {report}")
        best["app"] = min(best.get("app", seconds), seconds)
        line = [f"download {seconds:.2f} s"]
        for p in peers:
            fresh(fetched)
            seconds, _, _ = world.timed(curl(p))
            best[p] = min(best.get(p, seconds), seconds)
            line.append(f"curl P={p} {seconds:.2f} s")
        print(f"rodada {r + 1}: " + ", ".join(line), flush=True)
    check(os.path.join(drive, world.WORKSPACE_FOLDER))
    check(fetched)
finally:
    service.stop()

total = files * mib
print(f"primeiro download, {files} arquivos de {mib} MiB ({total} MiB):")
print(f"  download {best['app']:.2f} s ({total / best['app']:.0f} MiB/s), paralelismo {parallel}")
for p in peers:
    target = " (meta ≤ 1.20, mesmo paralelismo)" if p == parallel else ""
    print(f"  curl --parallel-max {p}: {best[p]:.2f} s ({total / best[p]:.0f} MiB/s), razão {best['app'] / best[p]:.2f}{target}")
with open(os.environ.get("BENCH_RESULTS", os.devnull), "a", encoding="utf-8") as out:
    out.write(f"drive first download, {files} x {mib} MiB\t{best['app']:.2f} s\tcurl --parallel-max {parallel}"
              f" {best[parallel]:.2f} s\t{best['app'] / best[parallel]:.2f}\t1.2\n")
PY
