#!/usr/bin/env bash
# Builds and runs every test: a release build with GCC, the same with Clang,
# an AddressSanitizer + UndefinedBehaviorSanitizer build, and the threaded
# tests under ThreadSanitizer.  QLX_JOBS sets the parallelism (default: all
# processors).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure_tools.sh
ensure_tools "the tests" cc clang cmake ninja pkg-config gtest benchmark
jobs=${QLX_JOBS:-$(nproc)}
start=$SECONDS

run() {  # name, extra ctest args, cmake args...
  local name=$1 ctest_args=$2 t0=$SECONDS
  shift 2
  echo "=== $name build"
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs"
  echo "=== $name tests"
  (cd "build/$name" && ctest --output-on-failure -j "$jobs" $ctest_args)
  echo "=== $name passed in $((SECONDS - t0)) s"
}

run release "" -DCMAKE_BUILD_TYPE=Release
run clang "" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run asan "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLX_SANITIZE=address,undefined -DQLX_BUILD_BENCH=OFF -DQLX_BUILD_EXAMPLES=OFF
TSAN_OPTIONS=halt_on_error=1 \
  run tsan "-L threads" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLX_SANITIZE=thread -DQLX_BUILD_BENCH=OFF -DQLX_BUILD_EXAMPLES=OFF
echo "all test builds passed in $((SECONDS - start)) s"
