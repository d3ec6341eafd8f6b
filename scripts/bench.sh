#!/usr/bin/env bash
# Builds Release and measures the whole engine for each setting of the table: the realtime
# factor of the processor benchmark (audio seconds per CPU second, bench/ProcessorBench.cpp)
# and the instructions per second of audio that the processing loop executes when the built
# Marvolt.vst3 runs in a plain VST3 host (bench/host, counted by valgrind's callgrind around
# processBlock only; 48 kHz-style stereo pink noise at -18 dBFS RMS). Instruction counts are
# exact and repeatable; the realtime factor depends on the machine and its load.
#
#   scripts/bench.sh [jobs]      (default 4 build and measuring jobs)
#
# With --soak it runs the long-session benchmark instead (bench/SoakBench.cpp): an instance
# with its editor open at 570 x 1104, every parameter automated, 1,000 preset loads and 100
# editor closings and openings, printing resident memory and the editor's CPU share.
# MARVOLT_SOAK_SECONDS sets its length (default 180 s); it needs a display and starts a
# private virtual one when there is none.
#
#   scripts/bench.sh --soak [jobs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
soak=0
if [ "${1:-}" = "--soak" ]; then
    soak=1
    shift
fi
jobs="${1:-4}"
build="$root/build/release"
seconds="${MARVOLT_BENCH_SECONDS:-1}"

"$root/scripts/install-deps.sh"

if [ "$soak" = 1 ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$build" -j "$jobs" --target MarvoltBench > /dev/null

    . "$root/scripts/start-display.sh"

    "$build/bench/MarvoltBench" --benchmark_filter='^LongSession'
    exit 0
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "$jobs" --target MarvoltBench MarvoltHostBench Marvolt_VST3 > /dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# rate block os (-1: oversampling off, else OS Type) [automated: every knob and switch gets a
# new value before every block, seeded]
settings=(
    "48000 512 -1" "48000 512 0" "48000 512 1" "48000 512 2"
    "48000 64 -1" "48000 64 0" "48000 64 1" "48000 64 2"
    "96000 512 -1" "96000 512 0" "96000 512 1" "96000 512 2"
    "48000 512 -1 automated" "48000 64 -1 automated"
)

host_bench="$(find "$build/bench/host" -type f -name MarvoltHostBench -perm -u+x | head -n 1)"

measure_instructions() {
    local rate="$1" block="$2" os="$3" automation="${4:-}"
    local out="$work/callgrind.$rate.$block.$os${automation:+.$automation}"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
        "$host_bench" "$rate" "$block" "$os" "$seconds" $automation > "$out.log" 2> "$out.err"
}
export -f measure_instructions
export work host_bench seconds

printf '%s\n' "${settings[@]}" | xargs -P "$jobs" -I{} bash -c 'measure_instructions {}'

"$build/bench/MarvoltBench" --benchmark_filter='WholeProcessor' --benchmark_format=json \
    --benchmark_min_time=0.5 > "$work/processor.json" 2> /dev/null

python3 - "$work" "${settings[@]}" << 'PY'
import json, os, re, sys

work, settings = sys.argv[1], sys.argv[2:]
factors = {}
for b in json.load(open(os.path.join(work, "processor.json")))["benchmarks"]:
    m = re.search(r"rate:(\d+)/block:(\d+)/os:(-?\d+)", b["name"])
    if m:
        factors[tuple(int(x) for x in m.groups())] = b["realtime_factor"]

def instructions(rate, block, os_, automation):
    base = os.path.join(work, f"callgrind.{rate}.{block}.{os_}" + (f".{automation}" if automation else ""))
    audio = None
    for line in open(base + ".log"):
        if line.startswith("audio_seconds"):
            audio = float(line.split()[1])
    total = 0
    for line in open(base):
        if line.startswith("summary:") or line.startswith("totals:"):
            total = max(total, int(line.split()[1]))
    return total / audio / 1e6

names = {-1: "oversampling off", 0: "OS Type 0", 1: "OS Type 1", 2: "OS Type 2"}
print(f"| {'rate':>6} | {'block':>5} | {'setting':<28} | {'realtime factor':>15} | {'M instructions / audio s':>24} |")
print(f"|{'-'*8}|{'-'*7}|{'-'*30}|{'-'*17}|{'-'*26}|")
for s in settings:
    fields = s.split()
    rate, block, os_ = (int(x) for x in fields[:3])
    automation = fields[3] if len(fields) > 3 else ""
    factor = None if automation else factors.get((rate, block, os_))
    factor_text = f"{factor:.1f}x" if factor else "-"
    name = names[os_] + (", " + automation if automation else "")
    print(f"| {rate:>6} | {block:>5} | {name:<28} | {factor_text:>15} | {instructions(rate, block, os_, automation):>24.1f} |")
PY
