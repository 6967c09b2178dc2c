#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine on Xvfb. Installs
# what is missing first. Screenshots and logs go to artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${UPDATER_BUILD_DIR:-$root/build/test}
jobs=$(nproc)

bash "$root/scripts/setup.sh"
. "$root/scripts/wine-env.sh"
. "$root/scripts/configure.sh"
. "$root/scripts/signing.sh"
wine_env_start "$root" virtual
trap wine_env_stop EXIT

# Tests sign their archives with a throwaway key, whose file they are told they
# are handed; the program is built with its public half and with the update
# server on the loopback address.
ensure_throwaway_key "$root"
configure_build "$build" "http://127.0.0.1:47180/down/" -DUPDATER_WERROR=ON \
  -DUPDATE_PUBLIC_KEY="$UPDATE_PUBLIC_KEY" -DUPDATER_TESTS_GIVEN_SIGNING_KEY=ON
cmake --build "$build" -j "$jobs"

export UPDATER_ARTIFACTS="$root/artifacts"
rm -rf "$UPDATER_ARTIFACTS" && mkdir -p "$UPDATER_ARTIFACTS"
status=0
(cd "$build" && ctest -j "$(( jobs < 8 ? jobs : 8 ))" --output-on-failure --timeout 600) || status=$?

for bmp in "$UPDATER_ARTIFACTS"/*.bmp; do
  [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
exit "$status"
