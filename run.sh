#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
if [ -x build/pelnora ]; then
  exec build/pelnora "$@"
fi
echo "The desktop program is not part of this build yet; built programs:" >&2
ls build | grep -E '^(EMBL2Kavodra|PNRgenerator|pelnora-service)$' >&2 || true
