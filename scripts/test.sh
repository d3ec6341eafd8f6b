#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build's tests
# (unit, editor and VST3 host tests), then the in-process tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the concurrency tests under ThreadSanitizer, then every fuzz
# target over its stored corpus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

# Editor tests need a display; without one, start a private virtual one.
. "$root/scripts/start-display.sh"

build_tree() {
    local dir="$1"; shift
    cmake -S "$root" -B "$root/build/$dir" "$@" > /dev/null
}

echo "== release build"
build_tree release -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release" -j "$jobs"
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

echo "== address and undefined-behaviour sanitizers"
build_tree asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLT_SANITIZE=address
cmake --build "$root/build/asan" --target MarvoltTests -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build/asan" --output-on-failure -L sanitized

# The editor opened and closed, also while audio runs, must leave nothing of ours behind.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tests/leak-suppressions.txt" \
    "$root/build/asan/tests/MarvoltTests" --gtest_filter='EditorLifecycle*:EditorConcurrency*:MainPanel*'

echo "== thread sanitizer"
build_tree tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLT_SANITIZE=thread
cmake --build "$root/build/tsan" --target MarvoltTests -j "$jobs"
ctest --test-dir "$root/build/tsan" --output-on-failure -L concurrency

echo "== fuzz targets over their stored corpus"
MARVOLT_BUILD_JOBS="$jobs" "$root/scripts/fuzz.sh" --corpus
