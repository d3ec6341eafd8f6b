#!/usr/bin/env bash
# Fuzzes every reader and writer of state blocks with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: setStateInformation, the preset store's loading of the Default
# preset, and the shared settings' reader and writer.
#
#   scripts/fuzz.sh [seconds]      each target for that many seconds (default 60),
#                                  MARVOLT_FUZZ_JOBS targets at a time (default 2)
#   scripts/fuzz.sh --corpus       each target once over its stored corpus (what the tests run)
#
# The stored seeds and the minimal input of every fault found are in tests/fuzz/corpus
# (common/ for all targets, <target>/ for one). A run works on a copy in build/fuzz/corpus;
# any input that fails lands in build/fuzz/findings, and the script then exits with 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
stored="$root/tests/fuzz/corpus"
targets=(FuzzSetState FuzzPresetLoad FuzzSettingsRead FuzzSettingsWrite)

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLT_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$build" --target MarvoltFuzz -j "${MARVOLT_BUILD_JOBS:-$(nproc)}"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

stored_inputs() {
    local dirs=("$stored/common")
    [ -d "$stored/$1" ] && dirs+=("$stored/$1")
    find "${dirs[@]}" -type f | sort
}

if [ "${1:-}" = "--corpus" ]; then
    for target in "${targets[@]}"; do
        mapfile -t inputs < <(stored_inputs "$target")
        echo "$target: ${#inputs[@]} stored inputs"
        "$build/tests/fuzz/$target" -timeout=10 "${inputs[@]}" > "$build/$target.corpus.log" 2>&1 \
            || { cat "$build/$target.corpus.log"; exit 1; }
    done
    exit 0
fi

seconds="${1:-60}"
jobs="${MARVOLT_FUZZ_JOBS:-2}"
mkdir -p "$build/findings" "$build/logs"

fuzz_one() {
    local target="$1" corpus="$build/corpus/$1"
    mkdir -p "$corpus"
    stored_inputs "$target" | xargs -r cp -t "$corpus"
    "$build/tests/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -dict="$root/tests/fuzz/state.dict" -artifact_prefix="$build/findings/$target-" \
        -print_final_stats=1 > "$build/logs/$target.log" 2>&1
}

echo "Fuzzing ${targets[*]} for $seconds s each, $jobs at a time; logs in $build/logs"
failed=0
running=0
for target in "${targets[@]}"; do
    fuzz_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done

for target in "${targets[@]}"; do
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$' || echo '?')"
    echo "$target: $runs inputs, corpus $(find "$build/corpus/$target" -type f | wc -l) files"
done

if [ "$failed" -ne 0 ] || [ -n "$(ls -A "$build/findings")" ]; then
    echo "Faults found: see $build/findings and $build/logs"
    exit 1
fi
echo "No faults found."
