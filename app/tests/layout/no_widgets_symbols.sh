#!/bin/sh
# no_widgets_symbols.sh NM WIDGETS_LIBRARY ARCHIVE...
# Fails when an archive leaves a symbol undefined that the Qt Widgets library defines, so a
# state module cannot reach Widgets whatever the include form (a forward declaration, an
# inline header, a transitive include).
set -eu
nm="$1"
widgets="$2"
shift 2

defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
# Strong definitions only: weak ones (template instances, inline statics) are emitted by
# many libraries at once and prove nothing.
"$nm" -D --defined-only "$widgets" | awk '$2 ~ /^[TDBR]$/ { sub(/@.*/, "", $3); print $3 }' | sort -u >"$defined"
if [ ! -s "$defined" ]; then
    echo "no symbols read from $widgets" >&2
    exit 2
fi

status=0
for archive in "$@"; do
    used=$("$nm" -u "$archive" | awk '$1 == "U" { print $2 }' | sort -u | comm -12 - "$defined")
    if [ -n "$used" ]; then
        echo "$(basename "$archive") uses Qt Widgets:"
        echo "$used" | head -n 5 | c++filt | sed 's/^/  /'
        status=1
    fi
done
exit "$status"
