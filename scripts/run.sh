#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments go to corvane.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release \
  -DCVN_BUILD_TESTS=OFF -DCVN_BUILD_BENCHMARKS=OFF
exec "$root/build/release/src/app/corvane" "$@"
