#!/usr/bin/env bash
# Installs what is missing, builds Marvolt (Release) and starts the Standalone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build/release" --target Marvolt_Standalone Marvolt_VST3 -j "$(nproc)"

exec "$root/build/release/builds/Marvolt_artefacts/Release/Standalone/Marvolt"
