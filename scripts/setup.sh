#!/usr/bin/env bash
# Installs everything a build, a test run or the demo needs on Debian 12, and
# fetches minizip's source. Safe to run again: it only does what is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"

packages=(
  cmake make g++-mingw-w64-i686-posix libz-mingw-w64-dev googletest
  wine wine32:i386 fonts-wine xvfb xauth fonts-wqy-microhei imagemagick x11-utils
  python3 curl unzip zip dpkg-dev
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

add_deb_src() {
  # deb-src entries are derived from the machine's own sources, so no mirror is
  # named here.
  local out=/etc/apt/sources.list.d/updater-deb-src.sources
  [ -f "$out" ] && return 0
  local have=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$out" ] || continue
    grep -q '^Types:.*deb-src' "$f" && have=1
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb-src ' /etc/apt/sources.list; then have=1; fi
  [ "$have" -eq 1 ] && return 0
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] && [ "$f" != "$out" ] || continue
      awk 'BEGIN{RS="";ORS="\n\n"} /(^|\n)Types:[ \t]*deb([ \t]|\n|$)/ {sub(/Types:[ \t]*deb/,"Types: deb-src"); print}' "$f"
    done
  } | as_root tee "$out.tmp" >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee /etc/apt/sources.list.d/updater-deb-src.list >/dev/null || true
  fi
  as_root mv "$out.tmp" "$out"
  need_update=1
}

need_update=0
if ! ls "$deps"/minizip-*/unzip.c >/dev/null 2>&1; then add_deb_src; fi
if [ "${#missing[@]}" -gt 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || { as_root dpkg --add-architecture i386; need_update=1; }
  need_update=1
fi
if [ "$need_update" -eq 1 ]; then as_root apt-get update -qq; fi
if [ "${#missing[@]}" -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! ls "$deps"/minizip-*/unzip.c >/dev/null 2>&1; then
  mkdir -p "$deps"
  (cd "$deps" && apt-get source -qq minizip >/dev/null)
fi
ls -d "$deps"/minizip-*/ | head -n 1 | sed 's:/$::' > "$deps/minizip-dir"
