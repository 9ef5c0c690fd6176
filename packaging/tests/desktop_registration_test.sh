#!/usr/bin/env bash
# `cmake --install` of this build into the user's own space registers it with the desktop of
# a temporary home, and its --uninstall takes that away with the install's files: once into
# a folder of its own whose name needs quoting in Exec, with XDG_DATA_HOME and
# XDG_CONFIG_HOME set, and once into ~/.local with the defaults, beside another program's
# files that must stay.
# Usage: desktop_registration_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "FALHOU: $*"; failures=$((failures + 1)); }
id=tech.pellara.explorer
# No system folders: only what the test writes decides the MIME defaults.
export XDG_DATA_DIRS="$work/nenhum" XDG_CONFIG_DIRS="$work/nenhum"
unset XDG_DATA_HOME XDG_CONFIG_HOME

# check_install HOME PREFIX DATA CONFIG
check_install() {
  local home="$1" prefix="$2" data="$3" config="$4"
  HOME="$home" cmake --install "$build" --prefix "$prefix" >/dev/null
  local entry="$data/applications/$id.desktop"
  [ -f "$entry" ] || { fail "$prefix: sem $entry"; return; }
  # Quoted as the desktop entry specification asks: " ` $ \ escaped, \ doubled again.
  local quoted
  quoted="$(printf '%s' "$prefix/bin/Pellara_Explorer" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')"
  grep -qxF "Exec=\"$quoted\" %F" "$entry" || fail "$prefix: Exec: $(grep '^Exec=' "$entry")"
  desktop-file-validate "$entry" || fail "$prefix: desktop-file-validate"
  [ -f "$data/icons/hicolor/48x48/apps/$id.png" ] || fail "$prefix: sem ícone"
  grep -q "^inode/directory=.*$id.desktop" "$data/applications/mimeinfo.cache" || fail "$prefix: mimeinfo.cache"
  grep -qx "inode/directory=$id.desktop;\?" "$config/mimeapps.list" || fail "$prefix: padrão de pastas"
  grep -qx "application/pdf=leitor.desktop;\?" "$config/mimeapps.list" || fail "$prefix: o leitor de PDF escolhido mudou"
  "$prefix/bin/Pellara_Explorer" --version >/dev/null || fail "$prefix: o Exec não roda"

  HOME="$home" "$prefix/bin/pellara-explorer-desktop" --uninstall >/dev/null || fail "$prefix: --uninstall"
  [ ! -e "$entry" ] || fail "$prefix: a entrada ficou"
  [ -z "$(find "$data/icons" -name "$id.png" 2>/dev/null)" ] || fail "$prefix: ícones ficaram"
  ! grep -q "$id" "$config/mimeapps.list" "$data/applications/mimeinfo.cache" 2>/dev/null || fail "$prefix: associação ficou"
  grep -qx "application/pdf=leitor.desktop;\?" "$config/mimeapps.list" || fail "$prefix: o leitor de PDF escolhido sumiu"
}

# seed_defaults CONFIG DATA: the user's PDF reader, already the default for PDFs.
seed_defaults() {
  mkdir -p "$1" "$2/applications"
  printf '[Default Applications]\napplication/pdf=leitor.desktop;\n' >"$1/mimeapps.list"
  printf '[Desktop Entry]\nType=Application\nName=Leitor\nExec=true %%f\nMimeType=application/pdf;\n' \
    >"$2/applications/leitor.desktop"
}

# A folder of its own; XDG folders set.
home="$work/casa um"
prefix="$home/apps/Pellara \"Explorer\" \$1"
export XDG_DATA_HOME="$home/dados" XDG_CONFIG_HOME="$home/config"
seed_defaults "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
check_install "$home" "$prefix" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
[ ! -e "$prefix" ] || fail "a pasta da instalação ficou: $(find "$prefix" | head)"
unset XDG_DATA_HOME XDG_CONFIG_HOME

# ~/.local, shared with another program; the XDG defaults.
home="$work/casa dois"
mkdir -p "$home/.local/bin" "$home/.local/share/applications"
echo outro >"$home/.local/bin/outro"
echo outro >"$home/.local/share/applications/outro.desktop"
seed_defaults "$home/.config" "$home/.local/share"
check_install "$home" "$home/.local" "$home/.local/share" "$home/.config"
[ -f "$home/.local/bin/outro" ] && [ -f "$home/.local/share/applications/outro.desktop" ] || fail "os arquivos do outro programa sumiram"
[ ! -e "$home/.local/bin/Pellara_Explorer" ] && [ ! -e "$home/.local/lib/libApp.so" ] || fail "a instalação ficou em ~/.local"

# Outside the home nothing is registered.
home="$work/casa tres"
mkdir -p "$home"
HOME="$home" cmake --install "$build" --prefix "$work/fora" >/dev/null
[ ! -e "$home/.local/share/applications/$id.desktop" ] || fail "registrou uma instalação fora da casa"

[ "$failures" -eq 0 ] || exit 1
echo ok
