#!/usr/bin/env bash
# Tools for working on Lumivex by hand, beyond what building and testing
# need: a compiler cache (the build uses it when present), and the X tools
# for driving the program under Xvfb and taking screenshots of it.
set -euo pipefail
cd "$(dirname "$0")"
./install-deps.sh

PACKAGES=(ccache xvfb xauth xdotool x11-apps imagemagick)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
