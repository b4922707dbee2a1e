#!/usr/bin/env bash
# Fails when a C++ source differs from the project's clang-format settings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
git ls-files -- '*.h' '*.cpp' | xargs clang-format --dry-run -Werror
echo "Formatting: clean"
