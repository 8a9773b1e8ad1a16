#!/usr/bin/env bash
# Sanitizer runs.
#   asan: preset "asan" (ASan + UBSan, leak checking on) in build-asan; every ctest test except
#         the long soak and the tools' suite (the preset builds no tools); the short soak runs,
#         so instance life cycles are leak-checked too.
#   tsan: preset "tsan" in build-tsan; the threaded tests: the text atlas with its glyph worker,
#         two host threads driving two instances at once, and one thread rendering while another
#         creates and destroys instances (HostThreads.*).
#
#   scripts/sanitize.sh            both
#   scripts/sanitize.sh asan|tsan  one of them
#
# Environment: JOBS (build and test parallelism, default 2); SENTRYLUME_TIMEOUT_SCALE, when set,
# replaces the presets' multiplier of every test's time limit (8 for asan, 10 for tsan: an
# instrumented build of a GL test on llvmpipe runs that much slower on a loaded machine).
# Suppressions live in tests/sanitizers/, each with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-2}
which=${1:-all}

# The test executables a build directory defines (ctest runs exactly these).
test_targets() {
  cmake --build "$1" --target help | grep -oE '(^|\.\.\. )test_[A-Za-z0-9_]+' | sed 's/^\.\.\. //' | sort -u
}

run_asan() {
  echo "== ASan+UBSan (build-asan)"
  cmake --preset asan >/dev/null
  # The preset leaves the command-line tools out, so their suite (label "tools") is skipped.
  # shellcheck disable=SC2046
  cmake --build --preset asan --parallel "$jobs" --target ORVEX_Sentrylume $(test_targets build-asan | grep -vx test_tools)
  local asan="abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  # The host-thread tests end their threads' GL contexts, and with them the driver, before the
  # process exits: the LLVM blocks llvmpipe leaves behind (suppressed as libLLVM everywhere else)
  # then have no module to match a suppression. Their memory accesses are still checked here,
  # and their threads under TSan below; leak checking covers the instance life cycle in the soak.
  local churn='HostThreads\..*'
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ASAN_OPTIONS="detect_leaks=1:$asan" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -LE '^(soak|tools)$' \
      -E "(_NOT_BUILT\$|^$churn\$)"
  ASAN_OPTIONS="detect_leaks=0:$asan" \
    ctest --test-dir build-asan --output-on-failure -R "^$churn\$"
}

run_tsan() {
  echo "== TSan (build-tsan)"
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan --parallel "$jobs" --target ORVEX_Sentrylume test_text test_boundary
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -R '^(TextAtlas|HostThreads)\.'
}

case "$which" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
  *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
