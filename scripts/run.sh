#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments go to corvane.
#   run.sh --demo [arguments]   runs it on made-up data (tools/corvane-synth)
#                               with a per-user folder of its own, no arcade files needed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
demo=false
if [ "${1:-}" = "--demo" ]; then
  demo=true
  shift
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCVN_BUILD_TESTS=OFF -DCVN_BUILD_BENCHMARKS=OFF
if ! $demo; then
  exec "$build/src/app/corvane" "$@"
fi

# The synthetic set is written once, and again only when the generator changed.
folder="$build/demo"
synth="$build/tools/corvane-synth"
stamp="$folder/synth.stamp"
if [ ! -f "$stamp" ] || [ "$synth" -nt "$stamp" ]; then
  rm -rf "$folder/Data"
  "$synth" --out "$folder"
  touch "$stamp"
fi

# Its own per-user folder: the demo never touches the player's settings,
# high scores or installed files.
home="$folder/home"
user="$home/Corvane"
mkdir -p "$user"
if [ ! -f "$user/corvane.toml" ]; then
  data=$(printf '%s' "$folder/Data" | sed 's/\\/\\\\/g; s/"/\\"/g')
  # Every key the program requires; a window of 1024x768.
  printf '[assets]\npath = "%s"\nsetup_complete = true\n[display]\nmode = "windowed"\nscreen_width = 1024\nscreen_height = 768\n[gameplay]\nmetric = false\nshow_damage = true\n' \
    "$data" > "$user/corvane.toml"
fi
XDG_DATA_HOME="$home" exec "$build/src/app/corvane" "$@"
