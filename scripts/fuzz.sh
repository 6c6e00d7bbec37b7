#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one:
#   bash scripts/fuzz.sh TARGET [seconds]     (default 60 seconds)
#   bash scripts/fuzz.sh --list               (the targets, one a line)
# A target's own libFuzzer flags, if it has any, are in fuzz/TARGET.options,
# one a line (a line starting with # is a comment).
# (clang 16 is the first clang whose std::expected this standard library takes.)
# The fuzz build stops at the first undefined behaviour as well as at the first
# memory error, symbolizes crash stacks to file and line, and defines
# FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION, under which readers skip checksum
# comparisons so that mutated inputs reach the code behind them. New inputs go
# to build-fuzz/corpus/TARGET; crashes to build-fuzz/crashes/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

targets() {
  for source in fuzz/*_fuzz.cpp; do basename "$source" .cpp; done
}

usage() {
  echo "usage: bash scripts/fuzz.sh TARGET [seconds]; targets:" >&2
  targets | sed 's/^/  /' >&2
  exit 2
}

[ $# -ge 1 ] || usage
if [ "$1" = "--list" ]; then
  targets
  exit 0
fi
target=$1
seconds=${2:-60}
known=no
for name in $(targets); do [ "$name" = "$target" ] && known=yes; done
[ "$known" = yes ] || { echo "unknown fuzz target: $target" >&2; usage; }
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "seconds must be a positive whole number: $seconds" >&2; exit 2; }

# The package list holds clang 16, its sanitizer runtimes and llvm-16, whose
# llvm-symbolizer matches it.
bash scripts/install-deps.sh
symbolizer=/usr/lib/llvm-16/bin/llvm-symbolizer
[ -x "$symbolizer" ] || { echo "no llvm-symbolizer at $symbolizer" >&2; exit 1; }

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXMOOR_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-16 \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake --build build-fuzz -j "$(nproc)" --target "$target"
mkdir -p "build-fuzz/corpus/$target" "build-fuzz/crashes/$target"
flags=()
if [ -f "fuzz/$target.options" ]; then
  mapfile -t flags < <(grep -vE '^\s*(#|$)' "fuzz/$target.options")
fi
export ASAN_SYMBOLIZER_PATH=$symbolizer
export ASAN_OPTIONS=${ASAN_OPTIONS:-symbolize=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:symbolize=1}
"build-fuzz/fuzz/$target" "${flags[@]}" -max_total_time="$seconds" -artifact_prefix="build-fuzz/crashes/$target/" \
  "build-fuzz/corpus/$target" "fuzz/corpus/$target"
