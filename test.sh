#!/usr/bin/env bash
# Installs what is missing, builds Lumivex with its tests and runs them all.
# The receive-path fuzz test also runs in a second build folder under
# AddressSanitizer and UndefinedBehaviorSanitizer; CTest's summary comes last.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_SANITIZE=ON \
    -DLUMIVEX_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)" --target link_fuzz
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen ./build-asan/bin/link_fuzz

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
