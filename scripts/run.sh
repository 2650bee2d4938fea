#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DPELLMARCH_TESTS=OFF -DPELLMARCH_BENCH=OFF
if [ -x build/src/app/pellmarch ]; then
  exec build/src/app/pellmarch "$@"
fi
echo "The program's window is not built yet; the core library built in build/." >&2
