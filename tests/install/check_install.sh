#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds a C host with
# pkg-config and a C++ host with find_package(qlx) against it and runs both.
set -euo pipefail
build=$1
here=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(find "$prefix" -name qlx.pc -printf '%h\n' | head -n1)
export PKG_CONFIG_PATH="$libdir"
cc -std=c11 -Wall -Werror -o "$prefix/c_host" "$here/../api/c_host.c" $(pkg-config --cflags --libs qlx)
LD_LIBRARY_PATH="$prefix/lib:$prefix/lib64:${libdir%/pkgconfig}" "$prefix/c_host"
mkdir -p "$prefix/cxx"
cat > "$prefix/cxx/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.25)
project(qlx_consumer CXX)
find_package(qlx REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE qlx::qlx)
CM
cat > "$prefix/cxx/main.cpp" <<'CPP'
#include <qlx.h>
int main() { return QLX_GetFourCCFromQLXFormat(QLX_FORMAT_NV12) == QLX_FOURCC('N', 'V', '1', '2') ? 0 : 1; }
CPP
cmake -S "$prefix/cxx" -B "$prefix/cxx/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/cxx/build" >/dev/null
LD_LIBRARY_PATH="$prefix/lib:$prefix/lib64:${libdir%/pkgconfig}" "$prefix/cxx/build/consumer"
echo "installed package OK"
