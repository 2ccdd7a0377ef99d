#!/usr/bin/env bash
# Configures and builds one build tree:
#   build.sh <folder> [CMake options]
#   build.sh <folder> --target <name>... -- [CMake options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
targets=()
if [ "${1:-}" = "--target" ]; then
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=(--target "$1"); shift; done
  [ "${1:-}" = "--" ] && shift
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
