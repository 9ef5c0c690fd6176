#!/usr/bin/env bash
# Preview data layers against Python in the same run: reading a 512 KiB CSV's head and
# parsing its 300 rows (peer: Python's csv module on the same rows), and masking a
# 512 KiB env file (peer: the same line rules written with Python's re module).
# Prints each best CPU time (so a busy machine disturbs it less) and
# the ratio ours / peer; lower is better.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build/bench}"
exe="$build/bin/bench_data_layers"
if [ ! -x "$exe" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_data_layers >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, sys
random.seed(7)
work = sys.argv[1]
words = ["alfa", "beta", "gama", "delta", "são paulo", "ação", "x" * 12, "42", "3.14", ""]
rows = []
for r in range(300):
    fields = []
    for f in range(40):
        w = " ".join(random.choice(words) for _ in range(4))
        if f % 9 == 0:
            w = '"' + (w + ', com "aspas"').replace('"', '""') + '"'
        fields.append(w)
    rows.append(",".join(fields))
text = "\n".join(rows) + "\n"
data = text.encode()
# Pad the last rows' worth with more lines so the file is larger than what is read.
while len(data) < 600 * 1024:
    data += b"extra,linha,depois\n"
open(f"{work}/data.csv", "wb").write(data)
env = []
i = 0
while sum(len(l) + 1 for l in env) < 512 * 1024:
    k = i % 6
    if k == 0: env.append(f"export VAR_{i}=/usr/local/bin/{i}")
    elif k == 1: env.append(f"# Comentário sobre o bloco {i}")
    elif k == 2: env.append(f"API_KEY_{i}: 'segredo {i}'")
    elif k == 3: env.append(f'MULTI_{i}="primeira linha\nsegunda linha"')
    elif k == 4: env.append("")
    else: env.append(f"#token{i}")
    i += 1
open(f"{work}/app.env", "w").write("\n".join(env) + "\n")
PY

cat >"$work/peer.py" <<'PY'
import csv, io, itertools, json, re, sys, time, timeit
work = sys.argv[1]
LIMIT = 524288

def peer_csv():
    with open(f"{work}/data.csv", "rb") as f:
        text = f.read(LIMIT).decode("utf-8", errors="replace")
    return list(itertools.islice(csv.reader(io.StringIO(text)), 300))

MASK = "\u2022" * 6
ASSIGN = re.compile(r"^(\s*#?\s*(?:export\s+)?[A-Za-z_][\w.-]*\s*[=:])")
COMMENT = re.compile(r"^\s*#[^=:]*$")
def peer_mask():
    with open(f"{work}/app.env", "rb") as f:
        text = f.read(LIMIT).decode("utf-8")
    out, pending = [], None
    for line in text.split("\n"):
        if pending:
            out.append(MASK)
            if pending in line: pending = None
        elif not line.strip():
            out.append(line)
        elif (m := ASSIGN.match(line)):
            out.append(m.group(1) + MASK)
            v = line[m.end():].lstrip()
            if v[:1] in ("'", '"') and v[0] not in v[1:]: pending = v[0]
        elif COMMENT.match(line):
            out.append(line if " " in line else MASK)
        else:
            out.append(MASK)
    return "\n".join(out)

rows = peer_csv()
assert len(rows) == 300, len(rows)

def best(fn):
    timer = timeit.Timer(fn, timer=time.process_time)
    n, _ = timer.autorange()
    return min(timer.repeat(repeat=3, number=n)) / n * 1e6  # microseconds

peer = {"readSampleAndParseCsv": best(peer_csv), "readSampleAndMaskEnv": best(peer_mask)}
print(json.dumps(peer))
PY

# Three rounds, ours and the peer in turn, so a change in the machine's load touches both;
# the best time of each counts.
for round in 1 2 3; do
  BENCH_CSV="$work/data.csv" BENCH_ENV="$work/app.env" "$exe" --benchmark_repetitions=3 \
    --benchmark_filter='readSampleAnd' --benchmark_format=json --benchmark_out="$work/ours.$round.json" \
    --benchmark_out_format=json >/dev/null
  python3 "$work/peer.py" "$work" >"$work/peer.$round.json"
done

python3 - "$work" <<'PY'
import glob, json, os, sys
work = sys.argv[1]
ours, peer = {}, {}
for path in glob.glob(f"{work}/ours.*.json"):
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b.get("run_name", b["name"].split("/")[0])
        ours[name] = min(ours.get(name, float("inf")), b["cpu_time"])
        if "rows" in b:
            assert int(b["rows"]) == 300, b["rows"]
for path in glob.glob(f"{work}/peer.*.json"):
    for name, t in json.load(open(path)).items():
        peer[name] = min(peer.get(name, float("inf")), t)

labels = {"readSampleAndParseCsv": "readSample + parseCsv (512 KiB, 300 linhas) vs csv do Python",
          "readSampleAndMaskEnv": "readSample + maskEnv (512 KiB) vs re do Python"}
total_ours = total_peer = 0.0
for key, label in labels.items():
    total_ours += ours[key]; total_peer += peer[key]
    print(f"{label}: {ours[key]:.0f} µs / {peer[key]:.0f} µs = razão {ours[key] / peer[key]:.2f}")
print(f"total: {total_ours:.0f} µs / {total_peer:.0f} µs = razão {total_ours / total_peer:.2f} (meta ≤ 0,5)")
with open(os.environ.get("BENCH_RESULTS", os.devnull), "a", encoding="utf-8") as out:
    out.write(f"preview data layers (CSV + env, 512 KiB)\t{total_ours:.0f} µs\tPython csv + re {total_peer:.0f} µs"
              f"\t{total_ours / total_peer:.2f}\t0.5\n")
PY
