#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset (clang, ASan+UBSan) in build-fuzz and runs each one for a
# bounded time from its seed corpus. Any crash, sanitizer report or broken invariant fails the
# script; the reproducer is left in build-fuzz/findings/<fuzzer>/.
#
#   scripts/fuzz.sh                 every fuzzer, 60 s each
#   FUZZ_SECONDS=300 scripts/fuzz.sh fuzz_utf8 fuzz_label_text
#
# Environment: FUZZ_SECONDS (per fuzzer, default 60), BUILD_DIR (default build-fuzz),
# JOBS (build parallelism, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-2}
all=(fuzz_param_display fuzz_utf8 fuzz_label_text fuzz_plugmain)
if [ $# -gt 0 ]; then fuzzers=("$@"); else fuzzers=("${all[@]}"); fi

if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  scripts/install-deps.sh
fi

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${fuzzers[@]}" --parallel "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for f in "${fuzzers[@]}"; do
  corpus="$build/corpus/$f"
  findings="$build/findings/$f"
  mkdir -p "$corpus" "$findings"
  seeds="$root/tests/fuzz/corpus/$f"
  echo "== $f: ${seconds}s"
  # The working corpus grows in the build folder; the committed seeds stay as they are.
  if "$build/tests/fuzz/$f" "$corpus" "$seeds" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$findings/" -rss_limit_mb=4096 -timeout=30 >"$build/$f.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$build/$f.log" || true
    echo "== $f: clean"
  else
    status=1
    tail -n 60 "$build/$f.log"
    echo "== $f: FAILED (log $build/$f.log, reproducer in $findings/)"
  fi
done
exit $status
