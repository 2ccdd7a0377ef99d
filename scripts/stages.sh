# Sourced by the build and CI scripts: `stage NAME COMMAND...` runs a command
# as one timed stage. It prints "stage NAME: N s" when the command ends and
# appends the line to the file named by CVN_STAGE_TIMES, when that is set, so
# that .ci/run can sum up the stages of the scripts it calls.
stage() {
  local name=$1 started status=0
  shift
  started=$(date +%s)
  "$@" || status=$?
  local line
  line="$name $(($(date +%s) - started)) s"
  [ "$status" -eq 0 ] || line="$line (failed, exit $status)"
  echo "stage $line"
  if [ -n "${CVN_STAGE_TIMES:-}" ]; then
    echo "$line" >>"$CVN_STAGE_TIMES"
  fi
  return "$status"
}
