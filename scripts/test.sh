#!/usr/bin/env bash
# Builds everything and runs every test: the suites (with a short soak), the sanitizer builds,
# the fuzzers for a bounded time, the Windows DLL with its Wine smoke test, and the release
# packages tested from the packages themselves.
# Installs what it needs first. Select stages with STAGES="suites sanitize fuzz windows package".
set -euo pipefail
cd "$(dirname "$0")/.."
stages=${STAGES:-"suites sanitize fuzz windows package"}
jobs=$(nproc)
started=$SECONDS

stage() { echo; echo "=== $1 ($((SECONDS - started)) s elapsed)"; }
has() { [[ " $stages " == *" $1 "* ]]; }

scripts/install-deps.sh windows wine studio package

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
if has package; then
  stage "release packages"
  # Right after the suites and the Windows stage, their trees are packed as they stand: a clean
  # package build would compile both again for the same result (scripts/package.sh alone does
  # that). The tests install and run the packages, not those trees.
  if has suites && has windows; then
    scripts/package.sh --reuse
  else
    scripts/package.sh
    export WINDOWS_BUILD_DIR=build-package-windows
  fi
  scripts/test-packages.sh
fi
stage "all green"
