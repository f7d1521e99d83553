#!/usr/bin/env bash
# Installs what is missing, builds Lumivex and starts it on the store that
# the build installs beside the program (build/bin/set.qxd).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/bin/lumivex "$@"
