#!/usr/bin/env bash
# Runs a command the way gpu and e2e tests need it: on a private Xvfb display,
# with the Vulkan loader pointed at lavapipe only and the Khronos validation
# layer on. Any validation error fails the command, whatever it returned.
# CVN_VALIDATION=off leaves the layer out (for benchmarks, which would
# otherwise time the layer's checks).
set -u

work=$(mktemp -d "${TMPDIR:-/tmp}/cvn-display-XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and tells us its number.
exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 200); do
  [ -s "$work/displayfd" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with-display: Xvfb failed to start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
display=$(head -n1 "$work/displayfd" | tr -d '[:space:]')
if [ -z "$display" ]; then
  echo "with-display: Xvfb gave no display number" >&2
  exit 1
fi
export DISPLAY=":$display"

icd=/usr/share/vulkan/icd.d/lvp_icd.json
export VK_ICD_FILENAMES="$icd"
export VK_DRIVER_FILES="$icd"
validation_log="$work/validation.log"
if [ "${CVN_VALIDATION:-on}" != "off" ]; then
  export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
  export VK_LAYER_SETTINGS_PATH="$work"
  cat >"$work/vk_layer_settings.txt" <<SETTINGS
khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG
khronos_validation.log_filename = $validation_log
khronos_validation.report_flags = error,warn,perf
SETTINGS
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export CORVANE_TEST_DISPLAY_WRAPPED=1
# Tests that turn on further checks read the findings here.
export CVN_VALIDATION_LOG="$validation_log"

"$@"
status=$?

if [ -s "$validation_log" ]; then
  if grep -q 'Validation Error' "$validation_log"; then
    echo "with-display: the Vulkan validation layer reported errors:" >&2
    cat "$validation_log" >&2
    [ "$status" -eq 0 ] && status=1
  else
    cat "$validation_log" >&2
  fi
fi
exit "$status"
