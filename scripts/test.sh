#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: once as built for use,
# once more the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and every
# test once more under ThreadSanitizer (the worker threads, the log and the language texts).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

bash scripts/build.sh build -DPELLMARCH_GUI=ON -DPELLMARCH_TESTS=ON -DPELLMARCH_BENCH=ON
ctest --test-dir build --output-on-failure --parallel "$jobs"

bash scripts/build.sh build-sanitize -DPELLMARCH_SANITIZE=ON -DPELLMARCH_GUI=OFF -DPELLMARCH_TESTS=ON -DPELLMARCH_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" -L unit

# ThreadSanitizer: Qt and the other system libraries are not built with it; tests/tsan.supp
# names only them, so any report in our own code fails its test.
bash scripts/build.sh build-tsan -DPELLMARCH_TSAN=ON -DPELLMARCH_GUI=ON -DPELLMARCH_TESTS=ON -DPELLMARCH_BENCH=OFF
# The suppressions are read by every test process, also by the one that runs as another
# user to meet files it may not read: a copy of them lies where that user can read it too,
# whatever the permissions of the folder this checkout is in.
supp=$(mktemp)
trap 'rm -f "$supp"' EXIT
cp tests/tsan.supp "$supp"
chmod 644 "$supp"
TSAN_OPTIONS="suppressions=$supp halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure --parallel "$jobs"
