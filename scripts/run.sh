#!/usr/bin/env bash
# Builds the editor and starts it: packages (on a fresh Debian 12), configure,
# release build, then build/app/pixmoor with the arguments given (files to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXMOOR_UNITY_BATCH=8
cmake --build build -j "$(nproc)" --target pixmoor
exec build/app/pixmoor "$@"
