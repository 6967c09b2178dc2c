#!/usr/bin/env bash
# The demo: a local update of a sample application. Builds the updater with its
# update server on 127.0.0.1, makes a program directory with version 1.0 of a
# stand-in application, serves a signed update holding version 2.0 and a data
# folder, runs the updater under Wine and shows (or, without a display, saves)
# what happens on screen. Ends by printing what changed in the program folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/demo
out=$root/artifacts/demo
port=47181

bash "$root/scripts/setup.sh"
. "$root/scripts/wine-env.sh"
. "$root/scripts/configure.sh"
. "$root/scripts/signing.sh"
. "$root/scripts/screenshot.sh"
if [ -n "${DISPLAY:-}" ]; then wine_env_start "$root" user; else wine_env_start "$root" virtual; fi
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wine_env_stop
}
trap cleanup EXIT

echo "== building the updater for http://127.0.0.1:$port/down/"
ensure_throwaway_key "$root"
configure_build "$build" "http://127.0.0.1:$port/down/" -DUPDATER_TESTS=ON \
  -DUPDATE_PUBLIC_KEY="$UPDATE_PUBLIC_KEY"
cmake --build "$build" -j "$(nproc)" --target QuorvelUpdater standin_v1 standin_v2 >/dev/null

echo "== making the sample program directory (version 1.0)"
rm -rf "$out" && mkdir -p "$out/app/data" "$out/server/down" "$out/update/data"
app=$out/app
cp "$build/updater/QuorvelUpdater.exe" "$app/"
cp "$build/standin/v1/QuorvelVentis.exe" "$app/"
echo "settings of version 1.0" > "$app/data/settings.txt"
echo "an archive left over from an earlier run" > "$app/pakron.zip"

echo "== making and signing the update (version 2.0)"
cp "$build/standin/v2/QuorvelVentis.exe" "$out/update/"
echo "settings of version 2.0" > "$out/update/data/settings.txt"
echo "a file that is new in version 2.0" > "$out/update/data/new.txt"
# Some bulk, so that the bar has something to show at a slow pace.
head -c 3000000 /dev/urandom > "$out/update/data/assets.bin"
# The folder's own entry comes first, so that the extractor creates it.
(cd "$out/update" && zip -q "$out/server/down/pakron.zip" \
  QuorvelVentis.exe data/ data/settings.txt data/new.txt data/assets.bin)
wine "$UPDATE_SIGNER" sign "$UPDATE_SIGNING_KEY" "$out/server/down/pakron.zip"
unzip -l "$out/server/down/pakron.zip"

snapshot() { (cd "$app" && find . -type f ! -name starts.log -printf '%P %s\n' | sort \
  | while read -r f s; do echo "$f $s $(md5sum < "$f" | cut -c1-8)"; done); }
snapshot > "$out/before.txt"

echo "== serving the update at 400 kB/s"
python3 "$root/scripts/demo_server.py" --port "$port" --root "$out/server" --rate 400000 \
  > "$out/server.log" 2>&1 &
server_pid=$!
sleep 1

echo "== starting the application (1.0) and the updater"
(cd "$app" && wine QuorvelVentis.exe >/dev/null 2>&1 &)
sleep 2
(cd "$app" && wine QuorvelUpdater.exe; echo "updater exit code: $?" > "$out/exit.txt") &
updater=$!
sleep 2
take_screenshot "$out/1-windows.png" || true
sleep 4
take_screenshot "$out/2-progress.png" || true
wait "$updater"
sleep 3
take_screenshot "$out/3-after-relaunch.png" || true

snapshot > "$out/after.txt"
echo "== $(cat "$out/exit.txt")"
echo "== what changed in the program directory (file size checksum):"
diff "$out/before.txt" "$out/after.txt" || true
echo "== screenshots: $out/1-windows.png, 2-progress.png, 3-after-relaunch.png"
if [ "${UPDATER_DEMO_KEEP_OPEN:-}" != "" ]; then read -r -p "press Enter to close" _; fi
wineserver -k || true
