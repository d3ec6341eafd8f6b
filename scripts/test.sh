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
if [ -z "${DISPLAY:-}" ]; then
    for number in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
            Xvfb ":$number" -screen 0 1600x1200x24 -nolisten tcp > /dev/null 2>&1 &
            xvfb_pid=$!
            trap 'kill "$xvfb_pid" 2> /dev/null || true' EXIT
            export DISPLAY=":$number"
            for _ in $(seq 1 50); do
                [ -e "/tmp/.X11-unix/X$number" ] && break
                sleep 0.1
            done
            break
        fi
    done
fi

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
