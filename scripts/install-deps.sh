#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: when
# everything is present it only runs dpkg-query and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  libsdl2-dev libvulkan-dev glslc spirv-tools vulkan-validationlayers
  libfmt-dev libspdlog-dev libtoml11-dev libcxxopts-dev libboost-dev
  libpng-dev zlib1g-dev liblzma-dev libflac-dev libgtk-3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils mame-tools
  # The window library draws its own message boxes with the X server's core fonts.
  xfonts-base
  # The fuzzing tree (scripts/fuzz.sh): clang with libFuzzer, and the symbolizer.
  clang-14 libclang-rt-14-dev llvm-14
)
# Bookworm's own Mesa lacks features the renderer needs; lavapipe comes from backports.
backport_packages=(mesa-vulkan-drivers)
min_mesa_major=23

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

mesa_ok() {
  local v
  v=$(dpkg-query -W -f='${Version}' mesa-vulkan-drivers 2>/dev/null) || return 1
  [ -n "$v" ] && [ "${v%%.*}" -ge "$min_mesa_major" ] 2>/dev/null
}

if [ ${#missing[@]} -eq 0 ] && mesa_ok; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive

# The backports suite lives on the same mirror apt already uses; take its address
# from the configured sources rather than naming a host here.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
backports_list=/etc/apt/sources.list.d/corvane-backports.list
if ! mesa_ok && [ ! -f "$backports_list" ]; then
  mirror=""
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    case "$f" in *disabled*) continue ;; esac
    if [[ "$f" == *.sources ]]; then
      # deb822: the URIs line of a stanza whose Suites carry the release codename.
      mirror=$(awk -v c="$codename" '
        /^URIs:/ { uri=$2 }
        /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == c) found=uri }
        /^$/ { uri="" }
        END { print found }' "$f")
    else
      mirror=$(awk -v c="$codename" '$1 == "deb" && $3 == c { print $2; exit }' "$f")
    fi
    [ -n "$mirror" ] && break
  done
  if [ -z "$mirror" ]; then
    echo "install-deps: no Debian mirror for '$codename' found in the apt sources" >&2
    exit 1
  fi
  echo "deb $mirror ${codename}-backports main" | "${sudo_cmd[@]}" tee "$backports_list" >/dev/null
fi

"${sudo_cmd[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! mesa_ok; then
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends -t "${codename}-backports" "${backport_packages[@]}"
fi
