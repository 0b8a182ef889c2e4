#!/usr/bin/env bash
# Compares qlx with libyuv, zimg and libswscale on 1920 x 1080 frames and
# prints one table (times, ratio, largest difference in codes, notes).
#
# Installs what is missing from Debian's packages with apt-get: the three
# peers (libyuv-dev, libzimg-dev, libswscale-dev) and the build tools the
# benchmark directory needs (cmake, ninja-build, g++, pkg-config,
# libbenchmark-dev).  Then configures a Release build in build/peers, builds
# qlx_peer_bench and runs it.  Arguments go to the benchmark:
#   --reps N       repetitions per measurement (the fastest counts; default 15)
#   --filter TEXT  only the routes whose route or peer names contain TEXT
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config libbenchmark-dev libyuv-dev libzimg-dev libswscale-dev)
missing=()
if command -v dpkg-query >/dev/null; then
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "run_peer_comparison: installing ${missing[*]} (Debian packages, for the peer comparison)"
  sudo=()
  if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null; then
      sudo=(sudo)
    else
      echo "run_peer_comparison: not root and no sudo; install ${missing[*]} and run again" >&2
      exit 1
    fi
  fi
  if ! command -v apt-get >/dev/null; then
    echo "run_peer_comparison: no apt-get; install ${missing[*]} and run again" >&2
    exit 1
  fi
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build/peers -G Ninja -DCMAKE_BUILD_TYPE=Release -DQLX_BUILD_TESTS=OFF -DQLX_BUILD_EXAMPLES=OFF \
  >/dev/null
cmake --build build/peers --target qlx_peer_bench >&2
build/peers/bench/qlx_peer_bench "$@"
