#!/usr/bin/env bash
# Everything on a fresh Debian 12: packages, configure, build with g++, every
# test (while a clang build with AddressSanitizer and UndefinedBehaviorSanitizer
# compiles), then the tests again in that build.
# The long tests on large data run in the release build only, the fuzz corpus
# replays in the sanitizer build only. With CI=true a compiler warning fails the
# build. The tests under ThreadSanitizer are a build of their own:
# bash scripts/tsan.sh.
set -euo pipefail
source "$(dirname "$0")/test-setup.sh"

# Each test program runs as a few processes (PIXMOOR_TEST_SHARDS), not one a test.
# The libraries' sources compile eight at a time as one (PIXMOOR_UNITY_BATCH): a
# clean build takes well under half the time.
options+=(-DPIXMOOR_UNITY_BATCH=8)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXMOOR_FUZZ_REPLAY=OFF -DPIXMOOR_TEST_SHARDS=ON \
  "${options[@]}"
cmake --build build -j "$jobs"

# The release tests run while the sanitizer build compiles (in a session of
# their own, so that a failed build stops them all): each alone leaves cores
# idle at its end, its last links, its longest tests. Their report follows the
# build's.
release_log=build/release-tests.log
setsid -w ctest --test-dir build --output-on-failure -j "$jobs" >"$release_log" 2>&1 &
release_tests=$!
trap 'kill -- "-$release_tests" 2>/dev/null || true' EXIT

# The sanitizer build is clang's: it builds in less than half g++'s time at -O0
# with the sanitizers, and a second compiler checks the code too. Line tables
# (-g1) are all the sanitizers' reports need. clang's memory comes from
# malloc: with glibc's huge-page tunable it takes a sixth of the page faults,
# and compiles with an eighth less CPU (g++'s own collector maps its memory itself,
# and gains nothing from it). The tunable asks the kernel for huge pages;
# where its settings give none, nothing changes.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPIXMOOR_SANITIZE=ON -DPIXMOOR_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_CXX_FLAGS_DEBUG=-g1 "${options[@]}"
GLIBC_TUNABLES=glibc.malloc.hugetlb=1 cmake --build build-asan -j "$jobs"

release_status=0
wait "$release_tests" || release_status=$?
trap - EXIT
cat "$release_log"
if [ "$release_status" -ne 0 ]; then
  exit "$release_status"
fi
ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer ASAN_OPTIONS=detect_leaks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
