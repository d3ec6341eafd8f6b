#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Marvolt need, and nothing
# that is already there. Quiet and quick when everything is installed.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source juce-tools
    libgtest-dev libgmock-dev libbenchmark-dev valgrind
    libsleef-dev libicu-dev
    fonts-inter
    xvfb xauth libxtst-dev
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
