#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test (unit, gpu, e2e), then builds
# the threaded tests (the whole-game soak among them) with ThreadSanitizer and
# runs them.
# Arguments go to both ctest runs (for instance -L unit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/test"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVN_SANITIZE=ON
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" "$@")

tsan="$root/build/tsan"
"$root/scripts/build.sh" "$tsan" --target tsan_tests -- -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCVN_TSAN=ON -DCVN_BUILD_BENCHMARKS=OFF
(cd "$tsan" && ctest --output-on-failure --parallel "$(nproc)" "$@")
