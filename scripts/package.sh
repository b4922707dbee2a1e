#!/usr/bin/env bash
# Builds the Debian package build/tarnwell_<version>_<arch>.deb:
#   scripts/package.sh [BUILD_DIR]
# Install it with: sudo apt install ./build/tarnwell_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
"$root/scripts/install-deps.sh"
BUILD_TARGET=tarnwell "$root/scripts/build.sh" "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/tarnwell_*.deb
