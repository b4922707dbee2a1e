#!/usr/bin/env bash
# CI: builds the package, unpacks it into a temporary root and checks what a
# user gets: the file list, the desktop entry, the manual page, and the
# unpacked program's --version, --where and a run in a fresh per-user folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
deb=$("$root/scripts/package.sh" "$build" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -f "$deb" Package Version Depends

fail() { echo "package check: $*" >&2; exit 1; }
expected=(
  usr/bin/tarnwell
  usr/share/applications/tarnwell.desktop
  usr/share/icons/hicolor/scalable/apps/tarnwell.svg
  usr/share/man/man1/tarnwell.1
  usr/share/doc/tarnwell/examples/tarnwell.service
  usr/share/doc/tarnwell/examples/tarnwell.timer
  usr/share/doc/tarnwell/README.md
)
(cd "$work/root" && find . -type f | sed 's|^\./||' | sort) > "$work/files"
cat "$work/files"
for f in "${expected[@]}"; do grep -qx "$f" "$work/files" || fail "missing $f"; done
[ "$(wc -l < "$work/files")" -eq "${#expected[@]}" ] || fail "unexpected files in the package"
dpkg-deb -f "$deb" Depends | grep -q "libqt6widgets6" || fail "Depends lacks Qt"

desktop-file-validate "$work/root/usr/share/applications/tarnwell.desktop"
warnings=$(man --warnings -l "$work/root/usr/share/man/man1/tarnwell.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "manual page warnings: $warnings"

program="$work/root/usr/bin/tarnwell"
"$program" --version | grep -q "^tarnwell " || fail "--version"
export HOME="$work/home" XDG_DATA_HOME=
mkdir -p "$HOME"
where=$("$program" --where)
echo "$where"
[ "$(head -n 1 <<<"$where")" = "$HOME/.local/share/tarnwell/" ] || fail "--where: $where"
"$program" --run
shop="$HOME/.local/share/tarnwell"
for f in Data.db3 YML_for_import.xml log.txt msg.txt; do
  [ -f "$shop/$f" ] || fail "the run left no $f"
done
grep -q "<yml_catalog" "$shop/YML_for_import.xml" || fail "no catalogue"
echo "Package: checked"
