#!/usr/bin/env bash
# Plays the whole game in a loop under ThreadSanitizer for SECONDS (default
# 1800): attract, a race, attract, with a pad plugged in and out. Fails on a
# thread report, an error line or resident memory growing after the second race.
#   soak.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
"$root/scripts/install-deps.sh"
tsan="$root/build/tsan"
"$root/scripts/build.sh" "$tsan" --target soak_tests -- -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCVN_TSAN=ON -DCVN_BUILD_BENCHMARKS=OFF
CVN_SOAK_SECONDS="$seconds" "$root/tests/support/with-display.sh" "$tsan/tests/app/soak_tests"
