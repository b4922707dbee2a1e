#!/usr/bin/env bash
# Builds the feed and settings fuzz targets with clang (build-fuzz/) and runs
# each for a short while on its seed corpus (ctest). For a long run:
#   nice build-fuzz/fuzz/feed_fuzzer -max_total_time=1200 build-fuzz/fuzz/feed-found fuzz/feed_corpus
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWELL_FUZZ=ON -DTARNWELL_BUILD_TESTS=OFF -DTARNWELL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target feed_fuzzer settings_fuzzer
ctest --test-dir "$build/fuzz" --output-on-failure --timeout 300
