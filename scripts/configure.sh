# Sourced: configure_build DIR BASE_URL [cmake args...] configures a build tree
# with the mingw toolchain.
configure_build() {
  local dir=$1 url=$2; shift 2
  cmake -S "$root" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DUPDATE_BASE_URL="$url" "$@" >/dev/null
}
