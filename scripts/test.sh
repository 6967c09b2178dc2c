#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine on Xvfb. Installs
# what is missing first. Screenshots and logs go to artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${UPDATER_BUILD_DIR:-$root/build/test}
jobs=$(nproc)

bash "$root/scripts/setup.sh"
. "$root/scripts/wine-env.sh"
wine_env_start "$root" virtual
trap wine_env_stop EXIT

. "$root/scripts/configure.sh"
configure_build "$build" "http://127.0.0.1:47180/down/" -DUPDATER_WERROR=ON
cmake --build "$build" -j "$jobs"

mkdir -p "$root/artifacts"
export UPDATER_ARTIFACTS="$root/artifacts"
cd "$build"
ctest -j "$(( jobs < 8 ? jobs : 8 ))" --output-on-failure --timeout 600
