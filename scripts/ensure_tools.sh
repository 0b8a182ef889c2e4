# Sourced by the other scripts: ensure_tools <purpose> <tool>...
#
# Checks that the named tools are present and new enough, and installs the
# missing ones from Debian's packages (apt-get) when it runs as root or can
# use sudo without a password.  When it cannot install, it names every
# missing tool with its Debian package and stops the calling script.
#
# Tools: cc (GCC >= 12, C and C++), clang (Clang >= 14), cmake (>= 3.25),
# ninja, pkg-config, gtest (GoogleTest and GMock), benchmark (Google
# Benchmark).

# tool -> "Debian packages|what it is for"
_qlx_tool_info() {
  case $1 in
    cc) echo "gcc g++|the C and C++ compilers (GCC >= 12)" ;;
    clang) echo "clang|the second compiler the tests build with (Clang >= 14)" ;;
    cmake) echo "cmake|the build system (CMake >= 3.25)" ;;
    ninja) echo "ninja-build|the build tool CMake drives" ;;
    pkg-config) echo "pkg-config|the install test's C hosts" ;;
    gtest) echo "libgtest-dev libgmock-dev|the unit tests (GoogleTest, GMock)" ;;
    benchmark) echo "libbenchmark-dev|the benchmarks (Google Benchmark)" ;;
    *) echo "?|?" ;;
  esac
}

# Major version of a tool's --version output, or empty.
_qlx_major() { "$@" --version 2>/dev/null | head -n1 | grep -oE '[0-9]+\.[0-9]+(\.[0-9]+)?' | head -n1 | cut -d. -f1; }

# Succeeds when the tool is present and new enough.
_qlx_have() {
  local v
  case $1 in
    cc)
      command -v gcc >/dev/null && command -v g++ >/dev/null || return 1
      v=$(g++ -dumpversion | cut -d. -f1); [ "${v:-0}" -ge 12 ] ;;
    clang)
      command -v clang >/dev/null && command -v clang++ >/dev/null || return 1
      v=$(_qlx_major clang); [ "${v:-0}" -ge 14 ] ;;
    cmake)
      command -v cmake >/dev/null || return 1
      v=$(cmake --version | head -n1 | grep -oE '[0-9]+\.[0-9]+' | head -n1)
      [ "${v%%.*}" -gt 3 ] || { [ "${v%%.*}" -eq 3 ] && [ "${v#*.}" -ge 25 ]; } ;;
    ninja) command -v ninja >/dev/null ;;
    pkg-config) command -v pkg-config >/dev/null ;;
    gtest) [ -f /usr/include/gtest/gtest.h ] && [ -f /usr/include/gmock/gmock.h ] ;;
    benchmark) [ -f /usr/include/benchmark/benchmark.h ] ;;
    *) return 1 ;;
  esac
}

ensure_tools() {
  local purpose=$1 tool info
  shift
  local missing=() packages=()
  for tool in "$@"; do
    _qlx_have "$tool" && continue
    info=$(_qlx_tool_info "$tool")
    missing+=("  $tool: ${info#*|} (Debian: ${info%%|*})")
    read -r -a pkgs <<<"${info%%|*}"
    packages+=("${pkgs[@]}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "ensure_tools: $purpose needs tools this machine lacks or has too old:"
  printf '%s\n' "${missing[@]}"
  local sudo=""
  if [ "$EUID" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo="sudo -n"
    else
      echo "ensure_tools: not running as root (and no password-less sudo), so they cannot be installed here."
      echo "ensure_tools: install them (on Debian: apt-get install ${packages[*]}) and run this again."
      exit 1
    fi
  fi
  if ! command -v apt-get >/dev/null; then
    echo "ensure_tools: there is no apt-get on this machine; install them with its package manager and run this again."
    exit 1
  fi
  echo "ensure_tools: installing from Debian's packages: ${packages[*]}"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${packages[@]}" || {
    echo "ensure_tools: apt-get could not install ${packages[*]}."
    exit 1
  }
  for tool in "$@"; do
    _qlx_have "$tool" || { echo "ensure_tools: $tool is still missing or too old after installing."; exit 1; }
  done
}
