#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one: bash scripts/fuzz.sh TARGET [seconds]
# (clang 16 is needed for std::expected with this standard library).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
for p in clang-16 libclang-rt-16-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || { apt-get update -qq; apt-get install -y -qq "$p"; }
done
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXMOOR_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-16 \
  "-DCMAKE_CXX_FLAGS=-D__cpp_concepts=202002L -Wno-macro-redefined -fsanitize=fuzzer-no-link,address,undefined"
cmake --build build-fuzz -j "$(nproc)" --target "$1"
mkdir -p "build-fuzz/corpus/$1"
"build-fuzz/fuzz/$1" -max_total_time="${2:-60}" "build-fuzz/corpus/$1" "fuzz/corpus/$1"
