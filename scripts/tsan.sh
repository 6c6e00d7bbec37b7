#!/usr/bin/env bash
# Every test program again, built whole with ThreadSanitizer (clang 16, -O1):
#   bash scripts/tsan.sh [ctest arguments, e.g. -R app_tests]
# ThreadSanitizer cannot share a build with AddressSanitizer, so this is a
# build of its own (build-tsan). Its tests run without address randomisation
# (setarch -R), which the sanitizer's fixed memory layout needs on newer
# kernels, with tests/threads/tsan.supp, which names races inside the
# uninstrumented Qt and system libraries only. A race in the project's own
# code fails its test program (exit code 66). Qt's queued calls hand results
# over under a lock the sanitizer cannot see: the project's own hand-overs
# carry a release and acquire it sees (core/document/HandedOver.hpp). A test's
# child process is a fresh run of its test program here, not a fork
# (tests/pictures/ChildPeak.hpp): the sanitizer starts no thread in a child
# forked from a process with threads.
# It is not part of scripts/test.sh: building and running it takes longer
# than the rest of the test run together.
set -euo pipefail
source "$(dirname "$0")/test-setup.sh"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPIXMOOR_TSAN=ON -DPIXMOOR_BENCH=OFF \
  -DPIXMOOR_FUZZ_REPLAY=OFF -DPIXMOOR_TEST_SHARDS=ON -DPIXMOOR_UNITY_BATCH=8 \
  -DCMAKE_CXX_COMPILER=clang++-16 "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "${options[@]}"
cmake --build build-tsan -j "$jobs"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" "$@"
