#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lumivex need.
# Idempotent: when every package is present it returns at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-image-formats-plugins
  libsqlcipher-dev sqlcipher libssl-dev
  libgtest-dev libbenchmark-dev
  fonts-wqy-zenhei
  # Qt's own dialogs and buttons in the interface language
  qt6-translations-l10n
  # lumivexd: the HTTP API (its CMake files also need the WebSockets module,
  # which the package does not pull in), MQTT, and a broker for the tests
  qt6-httpserver-dev qt6-websockets-dev libmosquitto-dev mosquitto
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
