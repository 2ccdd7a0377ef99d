#!/usr/bin/env bash
# Runs a selection of tests again and again while busy loops keep the same
# cores full, as a loaded CI machine would, and counts the runs that passed.
#   busy-tests.sh [-c CORES] [-n LOOPS] [-k RUNS] BUILD_DIR [ctest arguments]
# CORES is a taskset list (default the last two): the tests and the loops share them.
# LOOPS busy loops (default 6), RUNS runs (default 20). For instance:
#   scripts/busy-tests.sh build/release -R 'DiskOutput|TickTimer'
set -uo pipefail
last=$(($(nproc) - 1))
cores=$((last > 0 ? last - 1 : 0)),$last
loops=6
runs=20
while getopts c:n:k: option; do
  case $option in
    c) cores=$OPTARG ;;
    n) loops=$OPTARG ;;
    k) runs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:?a build folder}
shift

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null
  done
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < loops; i++)); do
  taskset -c "$cores" bash -c 'while :; do :; done' &
  busy+=($!)
done

passed=0
declare -A failures
for ((run = 1; run <= runs; run++)); do
  log=$(taskset -c "$cores" ctest --test-dir "$build" --output-on-failure "$@" 2>&1)
  if [ $? -eq 0 ]; then
    passed=$((passed + 1))
    echo "run $run: passed"
  else
    echo "run $run: FAILED"
    # ctest's closing list: "  <number> - <name> (Failed)".
    while read -r name; do
      failures[$name]=$((${failures[$name]:-0} + 1))
    done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' <<<"$log")
    grep -E '(Failure|Expected|Which is|which is|actual|FAILED)' <<<"$log" | head -n 20
  fi
done
echo "$passed of $runs runs passed ($loops busy loops on cores $cores)"
for name in "${!failures[@]}"; do
  echo "  $name failed ${failures[$name]} times"
done
[ "$passed" -eq "$runs" ]
