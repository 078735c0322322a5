#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages the build
# needs (only those missing), then configures and builds.
#   scripts/setup.sh                          ./build, Release
#   scripts/setup.sh <dir> <cmake options> [--target <targets>]
#                         another build folder (test.sh's sanitizer builds),
#                         building only the targets named
# A build folder is configured afresh whenever the installed versions of the
# packages below or the cmake options differ from those it was configured
# with (the stamp .pelnora-configured in the folder), so that a package
# installed or upgraded later is found.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libgl1-mesa-dev
  libeigen3-dev zlib1g-dev libzip-dev libgsf-1-dev
  libmicrohttpd-dev libpqxx-dev postgresql
  libgtest-dev libbenchmark-dev python3-xlrd
  fonts-dejavu-core xvfb xauth locales
)

# One line per package: its name, state and version ("missing" when dpkg does
# not know it).
package_states() {
  local p
  for p in "${PACKAGES[@]}"; do
    printf '%s %s\n' "$p" \
      "$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "$p" 2>/dev/null || echo missing)"
  done
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The tests of number texts in a comma-decimal environment need a German C
# library locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo "de_DE.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen > /dev/null
  fi
  $SUDO locale-gen > /dev/null
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
OPTIONS=(-DCMAKE_BUILD_TYPE=Release)
TARGETS=()
if (($#)); then
  BUILD="$1"
  shift
  OPTIONS=()
  while (($#)) && [ "$1" != "--target" ]; do OPTIONS+=("$1"); shift; done
  if (($#)); then shift; TARGETS=(--target "$@"); fi
fi
STAMP="$BUILD/.pelnora-configured"
wanted="$(printf 'cmake options: %s\n' "${OPTIONS[*]}"; package_states)"

if [ ! -f "$BUILD/build.ninja" ] || [ ! -f "$STAMP" ] || [ "$(cat "$STAMP")" != "$wanted" ]; then
  if [ -f "$BUILD/CMakeCache.txt" ]; then
    echo "Packages or options changed since $BUILD was configured: configuring it afresh"
  fi
  rm -f "$STAMP"
  cmake --fresh -S "$ROOT" -B "$BUILD" -G Ninja "${OPTIONS[@]}"
  printf '%s\n' "$wanted" > "$STAMP"
fi
cmake --build "$BUILD" --parallel "$(nproc)" "${TARGETS[@]}"
