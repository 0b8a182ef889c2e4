#!/usr/bin/env bash
# Installs the library twice as a distribution would, staged under DESTDIR:
# the build's own layout (default libdir) and a library-only build with
# prefix /usr and the multi-level libdir lib/x86_64-linux-gnu.  Against each
# staged tree it builds, with the build's own compilers, C11 hosts with
# pkg-config and C11 + C++ hosts with find_package(qlx), and runs them.  One
# of the hosts is the C program of README.md, taken from it verbatim: it must
# turn short-range Y 235 / 16 into BGRA 255 / 0.
#
#   check_install.sh <build dir> <this directory>
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cc=$(cached CMAKE_C_COMPILER)
cxx=$(cached CMAKE_CXX_COMPILER)

# The first ```c block of the README is the complete example program.
awk '/^```c$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$src/README.md" > "$work/readme_host.c"
grep -q 'QLX_Transform' "$work/readme_host.c" || fail "README.md has no C program"
cp "$src/tests/api/c_host.c" "$work/c_host.c"

# find_package host project: the same two programs, C11 and C++.
mkdir -p "$work/consumer"
cat > "$work/consumer/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.25)
project(qlx_consumer C CXX)
find_package(qlx 1 REQUIRED)
add_executable(c_host $work/c_host.c)
set_target_properties(c_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
add_executable(readme_host_cxx $work/readme_host.c)
set_source_files_properties($work/readme_host.c PROPERTIES LANGUAGE CXX)
set_target_properties(readme_host_cxx PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON)
foreach(t c_host readme_host_cxx)
  target_compile_options(\${t} PRIVATE -Wall -Wextra -Werror)
  target_link_libraries(\${t} PRIVATE qlx::qlx)
endforeach()
CM

# An install directory as an absolute path: <prefix> <directory>.
absolute() { case $2 in /*) echo "$2" ;; *) echo "$1/$2" ;; esac; }

# check_tree <name> <staging root> <prefix> <libdir> <includedir>
check_tree() {
  local name=$1 root=$2 prefix=$3
  local libdir includedir
  libdir=$(absolute "$prefix" "$4")
  includedir=$(absolute "$prefix" "$5")
  local lib=$root$libdir out=$work/$name
  mkdir -p "$out"
  [ -f "$lib/libqlx.so" ] || fail "$name: no $lib/libqlx.so"
  [ -f "$root$includedir/qlx.h" ] || fail "$name: no $root$includedir/qlx.h"
  # The package file finds its prefix from its own folder, so it names the
  # staged tree here and the final locations once installed there.
  local pc="$lib/pkgconfig" got
  got=$(PKG_CONFIG_LIBDIR="$pc" pkg-config --variable=libdir qlx)
  [ "$(realpath -m "$got")" = "$(realpath -m "$lib")" ] || fail "$name: qlx.pc gives libdir $got, not $lib"
  got=$(PKG_CONFIG_LIBDIR="$pc" pkg-config --variable=includedir qlx)
  [ "$(realpath -m "$got")" = "$(realpath -m "$root$includedir")" ] ||
    fail "$name: qlx.pc gives includedir $got, not $root$includedir"

  local flags
  flags=$(PKG_CONFIG_LIBDIR="$pc" pkg-config --cflags --libs qlx)
  for prog in c_host readme_host; do
    "$cc" -std=c11 -pedantic -Wall -Wextra -Werror -o "$out/$prog" "$work/$prog.c" $flags
    LD_LIBRARY_PATH="$lib" "$out/$prog" || fail "$name: $prog (pkg-config, C11)"
  done

  cmake -S "$work/consumer" -B "$out/consumer" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$root$prefix" >/dev/null
  cmake --build "$out/consumer" >/dev/null
  for prog in c_host readme_host_cxx; do
    LD_LIBRARY_PATH="$lib" "$out/consumer/$prog" || fail "$name: $prog (find_package)"
  done
  echo "$name: $libdir OK"
}

# 1. The build under test, in its own configured layout.
prefix=$(cached CMAKE_INSTALL_PREFIX)
DESTDIR="$work/default" cmake --install "$build" >/dev/null
check_tree default "$work/default" "$prefix" "$(cached CMAKE_INSTALL_LIBDIR)" "$(cached CMAKE_INSTALL_INCLUDEDIR)"

# 2. A distribution's layout: prefix /usr, libdir two levels deep.
cmake -S "$src" -B "$work/multi-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DQLX_BUILD_TESTS=OFF -DQLX_BUILD_BENCH=OFF -DQLX_BUILD_EXAMPLES=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu >/dev/null
cmake --build "$work/multi-build" -j 4 >/dev/null
DESTDIR="$work/multi" cmake --install "$work/multi-build" >/dev/null
check_tree multi-level "$work/multi" /usr lib/x86_64-linux-gnu include

# 3. The same build installed with another prefix at install time.
cmake --install "$work/multi-build" --prefix "$work/elsewhere/opt/qlx" >/dev/null
check_tree other-prefix "" "$work/elsewhere/opt/qlx" lib/x86_64-linux-gnu include
echo "installed package OK"
