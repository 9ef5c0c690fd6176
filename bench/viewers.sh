#!/usr/bin/env bash
# The viewers against their usual peers in the same run:
#  - a 500-page PDF from the open request to its first painted page (reader with thumbnails,
#    timed inside the process up to the paint itself) against the whole of
#    `mutool draw -r 96` of page 1 (and `pdftoppm -f 1 -l 1 -r 96`, printed): medians of 11
#    runs each; the memory that opening takes (resident memory at the first paint less before
#    the request) against mutool's highest resident memory;
#  - resident memory while paging through all 500 pages against the memory after page 1;
#  - a PDF of 100,000 pages and one page of 200,000 points a side, opened and zoomed to 800 %:
#    the longest turn of the event loop and the resident memory at its highest, against a
#    one-page A4 PDF through the same steps (the renderer keeps about 0.9 KB for each page
#    measured, some 90 MB for the 100,000);
#  - a 12-megapixel photo to the image viewer's first frame against `convert -resize` to the
#    size the viewer shows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/bench_result.sh"
build="${BUILD:-$root/build/bench}"
exe="$build/bin/bench_viewers"
if [ ! -x "$exe" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLARA_BENCH=ON >/dev/null
  cmake --build "$build" --target bench_viewers >/dev/null
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pdf="$work/doc.pdf"
photo="$work/photo.jpg"
"$exe" make-pdf "$pdf" 500
# ImageMagick as Debian ships it, ahead of any wrapper of the same name earlier on PATH.
convert="$(command -v /usr/bin/convert || command -v convert)"
"$convert" -size 4000x3000 plasma:fractal -quality 90 "$photo"
size="$("$exe" image-first-frame "$photo")"

mean() { python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print(' '.join(str(x['mean']) for x in r))" "$1"; }

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
"$exe" pdf-first-paint "$pdf" >/dev/null 2>&1 # warm-up: the file in the page cache
for _ in $(seq 11); do "$exe" pdf-first-paint "$pdf" 2>/dev/null; done >"$work/ours.txt"
ours_ms="$(cut -d' ' -f1 "$work/ours.txt" | median)"
ours_kb="$(cut -d' ' -f2 "$work/ours.txt" | median)"
hyperfine -N --warmup 2 --runs 11 --export-json "$work/pdf.json" \
  "pdftoppm -f 1 -l 1 -r 96 -png $pdf $work/p" \
  "mutool draw -r 96 -o $work/m.png $pdf 1" >/dev/null
read -r poppler mupdf <<<"$(python3 -c "import json,sys; print(' '.join(str(x['median'] * 1000) for x in json.load(open(sys.argv[1]))['results']))" "$work/pdf.json")"
mupdf_kb="$(for _ in $(seq 5); do /usr/bin/time -f %M mutool draw -r 96 -o "$work/m.png" "$pdf" 1 2>&1 >/dev/null | tail -1; done | median)"
read -r ratio mem_ratio <<<"$(python3 -c "print(f'{$ours_ms/$mupdf:.2f} {$ours_kb/$mupdf_kb:.2f}')")"
python3 -c "print(f'pdf first page: {$ours_ms:.1f} ms from the open request to the first paint; mutool {$mupdf:.1f} ms, pdftoppm {$poppler:.1f} ms (whole processes); ratio $ratio (goal <= 1.0)')"
python3 -c "print(f'pdf first page memory: {$ours_kb/1024:.1f} MB taken by the open; mutool {$mupdf_kb/1024:.1f} MB at most; ratio $mem_ratio (goal <= 2.0)')"
bench_result "500-page PDF, open request to first painted page" "$(printf '%.1f ms' "$ours_ms")" \
  "$(printf 'mutool draw %.1f ms' "$mupdf")" "$ratio" 1.0
bench_result "500-page PDF, memory to the first page" "$(printf '%.1f MB' "$(python3 -c "print($ours_kb/1024)")")" \
  "$(printf 'mutool draw %.1f MB' "$(python3 -c "print($mupdf_kb/1024)")")" "$mem_ratio" 2.0

read -r first peak <<<"$("$exe" pdf-memory "$pdf")"
python3 -c "f,p=$first,$peak; print(f'pdf memory: {f/1024:.0f} MB after page 1, {p/1024:.0f} MB at most over 500 pages; ratio {p/f:.2f} (goal <= 1.5)')"
python3 -c "import os; f,p=$first,$peak; open(os.environ.get('BENCH_RESULTS', os.devnull), 'a').write(f'pdf memory over 500 pages\t{p/1024:.0f} MB\tafter page 1 {f/1024:.0f} MB\t{p/f:.2f}\t1.5\n')"

"$exe" make-shared-pdf "$work/a4.pdf" 1 1 612 792
"$exe" make-shared-pdf "$work/pages.pdf" 5 10 612 792
"$exe" make-shared-pdf "$work/giant.pdf" 1 1 200000 200000
read -r a4turn a4rss <<<"$("$exe" pdf-large "$work/a4.pdf")"
for f in pages giant; do
  read -r turn rss <<<"$("$exe" pdf-large "$work/$f.pdf")"
  python3 -c "t,r,pt,pr=$turn,$rss,$a4turn,$a4rss; print(f'pdf $f: longest turn {t} ms against {pt} ms for one A4 page, ratio {t/max(pt,1):.2f} (goal <= 2); memory at most {r/1024:.0f} MB against {pr/1024:.0f} MB')"
  python3 -c "import os; t,pt=$turn,$a4turn; open(os.environ.get('BENCH_RESULTS', os.devnull), 'a').write(f'pdf $f: longest turn\t{t} ms\tone A4 page {pt} ms\t{t/max(pt,1):.2f}\t2\n')"
done

hyperfine -N --warmup 2 --runs 10 --export-json "$work/img.json" \
  "$exe image-first-frame $photo" \
  "$convert $photo -resize $size $work/r.png" >/dev/null
read -r ours magick <<<"$(mean "$work/img.json")"
python3 -c "o,c=$ours,$magick; print(f'photo first frame ($size): {o*1000:.0f} ms; convert -resize {c*1000:.0f} ms; ratio {o/c:.2f} (goal <= 1.0)')"
python3 -c "import os; o,c=$ours,$magick; open(os.environ.get('BENCH_RESULTS', os.devnull), 'a').write(f'photo first frame ($size)\t{o*1000:.0f} ms\tconvert -resize {c*1000:.0f} ms\t{o/c:.2f}\t1.0\n')"
