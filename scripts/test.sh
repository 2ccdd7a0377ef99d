#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test (unit, gpu, e2e, and each
# fuzz target over its seeds), then builds the threaded tests (the whole-game
# soak among them) with ThreadSanitizer and runs them.
# Arguments go to both ctest runs (for instance -L unit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/stages.sh"
stage install "$root/scripts/install-deps.sh"

build="$root/build/test"
stage asan-build "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVN_SANITIZE=ON \
  -DCVN_UNITY_TESTS=ON
stage asan-tests bash -c 'cd "$1" && shift && ctest --output-on-failure --parallel "$(nproc)" "$@"' \
  - "$build" "$@"

tsan="$root/build/tsan"
stage tsan-build "$root/scripts/build.sh" "$tsan" --target tsan_tests -- \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVN_TSAN=ON -DCVN_BUILD_BENCHMARKS=OFF
stage tsan-tests bash -c 'cd "$1" && shift && ctest --output-on-failure --parallel "$(nproc)" "$@"' \
  - "$tsan" "$@"
