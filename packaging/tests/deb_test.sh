#!/usr/bin/env bash
# The Debian package of this build (scripts/make_deb, stripped, uncompressed for speed): its
# files unpacked with dpkg-deb -x into a scratch root are where the system looks for them,
# the programs find libApp.so inside that root and answer --version without a display, the
# desktop entry and metainfo pass their validators, and lintian reports no error (but the
# missing compression).
# Usage: deb_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1" build="$2"
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "FALHOU: $*"; failures=$((failures + 1)); }

deb="$("$source_dir/scripts/make_deb" --strip --compression none "$build" "$work/out")"
version="$(sed -n 's/^PELLARA_APP_VERSION:STRING=//p' "$build/CMakeCache.txt")"
[ "$(basename "$deb")" = "pellara-explorer_${version}_$(dpkg --print-architecture).deb" ] || fail "nome $deb"
root="$work/root"
dpkg-deb -x "$deb" "$root"

depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6core6 libqt6widgets6 openssh-client procps qt6-qpa-plugins; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends sem $package: $depends"
done

id=tech.pellara.explorer
present=(usr/bin/Pellara_Explorer usr/bin/pellara_explorer_engine usr/lib/pellara-explorer/libApp.so
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml
  usr/share/man/man1/Pellara_Explorer.1.gz usr/share/doc/pellara-explorer/copyright
  usr/share/doc/pellara-explorer/changelog.gz usr/share/pellara-explorer/VERSION
  usr/share/pellara-explorer/packaged-by)
for size in 16 22 24 32 48 64 128 256 512; do
  present+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
for path in "${present[@]}"; do
  [ -f "$root/$path" ] || fail "falta $path"
done
# Nothing of the folder install: no library in the system's folder, no self-update.
for path in usr/lib/libApp.so usr/bin/pellara-explorer-desktop usr/share/pellara-explorer/manifest \
    usr/share/pellara-explorer/release-site usr/share/pellara-explorer/update-key.pem; do
  [ ! -e "$root/$path" ] || fail "não devia estar no pacote: $path"
done
[ -z "$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "fora de /usr: $(ls "$root")"
[ "$(cat "$root/usr/share/pellara-explorer/VERSION")" = "$version" ] || fail "VERSION"
size="$(file -b "$root/usr/share/icons/hicolor/48x48/apps/$id.png")"
[[ "$size" == *"48 x 48"* ]] || fail "ícone de 48: $size"

for program in usr/bin/Pellara_Explorer usr/bin/pellara_explorer_engine; do
  [ -f "$root/usr/share/man/man1/$(basename "$program").1.gz" ] || fail "sem man page: $program"
  found="$(ldd "$root/$program")"
  ! grep -q "not found" <<<"$found" || fail "$program: $(grep "not found" <<<"$found")"
  [[ "$program" == *engine ]] && continue
  library="$(sed -n 's/^[[:space:]]*libApp\.so => \(.*\) (0x.*/\1/p' <<<"$found")"
  [ -n "$library" ] && [ "$(realpath -- "$library")" = "$root/usr/lib/pellara-explorer/libApp.so" ] \
    || fail "$program não acha libApp.so no pacote: $library"
done

# Without a display: --version answers, a start says why it cannot open.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work")
answer="$("${nodisplay[@]}" "$root/usr/bin/Pellara_Explorer" --version)" || fail "--version falhou"
[ "$answer" = "Pellara Explorer $version" ] || fail "--version: $answer"
"${nodisplay[@]}" "$root/usr/bin/Pellara_Explorer" --help | grep -q "^Uso: Pellara_Explorer" || fail "--help"
status=0
message="$("${nodisplay[@]}" "$root/usr/bin/Pellara_Explorer" 2>&1)" || status=$?
[ "$status" -eq 1 ] && [[ "$message" == *"não há tela"* ]] || fail "sem tela: status $status, $message"

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Exec=Pellara_Explorer %F" "$root/usr/share/applications/$id.desktop" || fail "Exec do pacote"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
zcat "$root/usr/share/man/man1/Pellara_Explorer.1.gz" | grep -q "^\.SH OPÇÕES" || fail "man page"

lint="$(lintian --suppress-tags uses-no-compression-for-control-tarball,uses-no-compression-for-data-tarball \
  "$deb" 2>&1 | grep -v "running with root privileges" || true)"
[ -z "$lint" ] || echo "$lint"
! grep -q "^E:" <<<"$lint" || fail "lintian"

[ "$failures" -eq 0 ] || exit 1
echo "ok: $deb"
