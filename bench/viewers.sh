#!/usr/bin/env bash
# The viewers against their usual peers in the same run:
#  - a 500-page PDF to its first painted page (reader with thumbnails) against
#    `pdftoppm -f 1 -l 1 -r 96` and `mutool draw -r 96` of page 1: ratio to the faster peer;
#  - resident memory while paging through all 500 pages against the memory after page 1;
#  - a PDF of 100,000 pages and one page of 200,000 points a side, opened and zoomed to 800 %:
#    the longest turn of the event loop and the resident memory at its highest, against a
#    one-page A4 PDF through the same steps (the renderer keeps about 0.9 KB for each page
#    measured, some 90 MB for the 100,000);
#  - a 12-megapixel photo to the image viewer's first frame against `convert -resize` to the
#    size the viewer shows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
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
convert -size 4000x3000 plasma:fractal -quality 90 "$photo"
size="$("$exe" image-first-frame "$photo")"

mean() { python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print(' '.join(str(x['mean']) for x in r))" "$1"; }

hyperfine -N --warmup 2 --runs 10 --export-json "$work/pdf.json" \
  "$exe pdf-first-paint $pdf" \
  "pdftoppm -f 1 -l 1 -r 96 -png $pdf $work/p" \
  "mutool draw -r 96 -o $work/m.png $pdf 1" >/dev/null
read -r ours poppler mupdf <<<"$(mean "$work/pdf.json")"
python3 -c "o,p,m=$ours,$poppler,$mupdf; print(f'pdf first page: {o*1000:.0f} ms; pdftoppm {p*1000:.0f} ms, mutool {m*1000:.0f} ms; ratio {o/min(p,m):.2f} (goal <= 1.0)')"
python3 -c "import os; o,p,m=$ours,$poppler,$mupdf; open(os.environ.get('BENCH_RESULTS', os.devnull), 'a').write(f'pdf first page painted\t{o*1000:.0f} ms\tfaster of pdftoppm, mutool {min(p,m)*1000:.0f} ms\t{o/min(p,m):.2f}\t1.0\n')"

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
  "convert $photo -resize $size $work/r.png" >/dev/null
read -r ours magick <<<"$(mean "$work/img.json")"
python3 -c "o,c=$ours,$magick; print(f'photo first frame ($size): {o*1000:.0f} ms; convert -resize {c*1000:.0f} ms; ratio {o/c:.2f} (goal <= 1.0)')"
python3 -c "import os; o,c=$ours,$magick; open(os.environ.get('BENCH_RESULTS', os.devnull), 'a').write(f'photo first frame ($size)\t{o*1000:.0f} ms\tconvert -resize {c*1000:.0f} ms\t{o/c:.2f}\t1.0\n')"
