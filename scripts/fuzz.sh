#!/usr/bin/env bash
# Builds the fuzzing tree (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs its targets:
#   fuzz.sh list                          the targets and their input limits
#   fuzz.sh TARGET SECONDS [FLAGS...]     one target (FLAGS go to libFuzzer,
#                                         e.g. -runs=1000000)
#   fuzz.sh all SECONDS                   every target, one per core at a time
# Each run starts from a fresh copy of the target's seeds (the build writes
# them into build/fuzz/corpus/) and keeps whatever it finds in
# build/fuzz/findings/<target>/, beside earlier runs' findings. A crash, a
# sanitizer report, a leak, an input over 2 s or over 1 GB is a finding; the
# script exits non-zero after any found by this run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CVN_FUZZ_BUILD:-$root/build/fuzz}"

# Target, then the longest input it takes: enough for its largest seed.
target_table=(
  chd_reader:16384
  drive_image:32768
  objects_rom:8192
  textures_rom:8192
  road_data:16384
  drone_paths:16384
  world_file:4096
  drone_weights:1024
  audio_rom:4096
  high_scores:12288
  config:4096
  link_messages:2048
  png_reader:4096
)

usage() {
  echo "Usage: fuzz.sh list | fuzz.sh TARGET SECONDS [libFuzzer flags] | fuzz.sh all SECONDS" >&2
  exit 2
}

max_len_of() {
  local entry
  for entry in "${target_table[@]}"; do
    if [ "${entry%%:*}" = "$1" ]; then
      echo "${entry#*:}"
      return 0
    fi
  done
  return 1
}

[ $# -ge 1 ] || usage
if [ "$1" = "list" ]; then
  for entry in "${target_table[@]}"; do
    printf '%-14s max_len %s\n' "${entry%%:*}" "${entry#*:}"
  done
  exit 0
fi
[ $# -ge 2 ] || usage
which=$1
seconds=$2
shift 2
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
if [ "$which" != "all" ] && ! max_len_of "$which" >/dev/null; then
  echo "fuzz.sh: no target '$which' (fuzz.sh list names them)" >&2
  exit 2
fi

. "$root/scripts/stages.sh"
"$root/scripts/install-deps.sh"
stage fuzz-build "$root/scripts/build.sh" "$build" --target fuzz_targets -- -DCVN_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14

# The targets write their inputs as files into temporary folders: keep those in memory.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:external_symbolizer_path=$symbolizer"

# Runs one target; prints its summary; returns non-zero on a finding.
run_target() {
  local name=$1 seconds=$2
  shift 2
  local work="$build/work/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
  local started="$build/logs/$name.started"
  local dict=()
  # Earlier findings stay; only what this run adds counts for it.
  rm -rf "$work"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  touch "$started"
  cp -R "$build/corpus/$name/." "$work/"
  if [ -f "$root/fuzz/$name.dict" ]; then
    dict=(-dict="$root/fuzz/$name.dict")
  fi
  local status=0
  # The targets write only into their own temporary folders; the working
  # folder keeps libFuzzer's own crash files out of the sources.
  (cd "$findings" && "$build/fuzz/fuzz_$name" "$work" -max_total_time="$seconds" -timeout=2 \
    -rss_limit_mb=1024 -max_len="$(max_len_of "$name")" -artifact_prefix="$findings/" \
    -print_final_stats=1 "${dict[@]}" "$@") >"$log" 2>&1 || status=$?
  local execs rate cov ft
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  # libFuzzer writes a "slow unit" by the wall clock, which can step (a paused
  # or resynced virtual machine) without the 2 s timeout firing: a real slow
  # input ends the run through that timeout. So a slow unit after a clean run
  # is replayed once, and counts as a finding only if the replay fails.
  local found=() slow=() artifact
  while IFS= read -r artifact; do
    if [ "$status" -eq 0 ] && [[ "$(basename "$artifact")" == slow-unit-* ]] &&
      (cd "$findings" && "$build/fuzz/fuzz_$name" -timeout=2 -rss_limit_mb=1024 \
        "$artifact") >>"$log" 2>&1; then
      slow+=("$artifact")
    else
      found+=("$artifact")
    fi
  done < <(find "$findings" -type f -newer "$started" | sort)
  printf '%-14s execs %-10s exec/s %-7s cov %-6s ft %-6s' "$name" "${execs:-?}" "${rate:-?}" \
    "${cov:-?}" "${ft:-?}"
  if [ "$status" -ne 0 ] || [ "${#found[@]}" -gt 0 ]; then
    printf 'FINDING (exit %s), log %s\n' "$status" "$log"
    for artifact in "${found[@]}"; do
      printf '  artifact %s\n' "$artifact"
    done
    return 1
  fi
  printf 'ok\n'
  for artifact in "${slow[@]}"; do
    printf '  slow once by the wall clock, replayed within the timeout: %s\n' "$artifact"
  done
}

# Every target for its seconds, as many at a time as there are cores (each
# libFuzzer process uses one); the summaries are printed in table order.
run_all() {
  local failed=0 entry name running=0
  local summaries="$build/logs/summaries"
  rm -rf "$summaries"
  mkdir -p "$summaries"
  for entry in "${target_table[@]}"; do
    name=${entry%%:*}
    if [ "$running" -ge "$(nproc)" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    (run_target "$name" "$seconds" "$@" >"$summaries/$name" 2>&1 || touch "$summaries/$name.failed") &
    running=$((running + 1))
  done
  wait
  for entry in "${target_table[@]}"; do
    name=${entry%%:*}
    cat "$summaries/$name"
    [ ! -e "$summaries/$name.failed" ] || failed=1
  done
  return "$failed"
}

run_which() {
  if [ "$which" = "all" ]; then
    run_all "$@"
  else
    run_target "$which" "$seconds" "$@"
  fi
}
stage fuzz-run run_which "$@"
