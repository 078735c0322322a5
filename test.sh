#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest. In CI
# (CI set) the suite then runs a second time, built with the address and
# undefined-behaviour sanitizers (build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

if [ -n "${CI:-}" ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  if [ ! -f build-sanitize/build.ninja ]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPELNORA_SANITIZE=address,undefined "${launcher[@]}"
  fi
  cmake --build build-sanitize --parallel "$(nproc)"
  # Its programs carry their sanitizer options (cmake/SanitizerOptions.cpp).
  (cd build-sanitize && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
fi
