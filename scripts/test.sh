#!/usr/bin/env bash
# Builds everything and runs every test: the suites (with a short soak), the sanitizer builds,
# the fuzzers for a bounded time, and the Windows DLL with its Wine smoke test.
# Installs what it needs first. Select stages with STAGES="suites sanitize fuzz windows".
set -euo pipefail
cd "$(dirname "$0")/.."
stages=${STAGES:-"suites sanitize fuzz windows"}
jobs=$(nproc)
started=$SECONDS

stage() { echo; echo "=== $1 ($((SECONDS - started)) s elapsed)"; }
has() { [[ " $stages " == *" $1 "* ]]; }

scripts/install-deps.sh windows wine studio

if has suites; then
  stage "build and test suites"
  # The ci preset: the release build in build/ with warnings as errors; every suite but the long soak.
  cmake --preset ci
  cmake --build --preset ci --parallel "$jobs"
  ctest --preset ci --parallel "$jobs"
fi
if has sanitize && [ -x scripts/sanitize.sh ]; then
  stage "sanitizers"
  scripts/sanitize.sh
fi
if has fuzz && [ -x scripts/fuzz.sh ]; then
  stage "fuzzers"
  FUZZ_SECONDS=${FUZZ_SECONDS:-60} scripts/fuzz.sh
fi
if has windows; then
  stage "windows DLL"
  scripts/build-windows.sh
  scripts/windows-smoke.sh
fi
stage "all green"
