#!/usr/bin/env bash
# Builds the library and the example host (no tests, no benchmarks), then
# runs the example; it writes out/qlx_example.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure_tools.sh
ensure_tools "the example" cc cmake ninja
cmake -S . -B build/example -G Ninja -DCMAKE_BUILD_TYPE=Release -DQLX_BUILD_TESTS=OFF -DQLX_BUILD_BENCH=OFF >/dev/null
cmake --build build/example --target qlx_example
mkdir -p out
cd out
../build/example/examples/qlx_example
