#!/usr/bin/env bash
# Download engine benchmark. Builds the benchmark with -DUPDATER_BENCHMARKS=ON
# into build/bench, serves one large file from a loopback HTTP server
# (python3's), and prints, from one run each:
#   - engine throughput / a bare Winsock loop (same receive size, mapped file,
#     same Wine)
#   - engine throughput / native curl from the same server
#   - the engine process's peak working set and peak commit, against the file
#     size and in MB
# BENCH_SIZE_MB (default 200) sets the file size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${UPDATER_BENCH_DIR:-$root/build/bench}
size_mb=${BENCH_SIZE_MB:-200}

bash "$root/scripts/setup.sh"
. "$root/scripts/wine-env.sh"
wine_env_start "$root" virtual

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
  wine_env_stop
}
trap cleanup EXIT

if [ -z "${UPDATE_PUBLIC_KEY:-}" ]; then
  . "$root/scripts/signing.sh"
  ensure_throwaway_key "$root"
fi
. "$root/scripts/configure.sh"
configure_build "$build" "http://127.0.0.1:47180/down/" -DUPDATER_BENCHMARKS=ON \
  -DUPDATER_TESTS=OFF -DUPDATE_PUBLIC_KEY="$UPDATE_PUBLIC_KEY"
cmake --build "$build" -j "$(nproc)" --target download_benchmark >/dev/null
bench=$build/benchmarks/download/download_benchmark.exe

mkdir -p "$work/www/down" "$work/out"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$work/www/down/big.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >/dev/null 2>&1 &
server_pid=$!
url="http://127.0.0.1:$port/down/big.bin"
for _ in $(seq 100); do curl -sf -o /dev/null -r 0-0 "$url" && break; sleep 0.1; done

# Warm the page cache once so that every client reads the file from memory.
curl -sf -o /dev/null "$url"

curl_seconds=$(curl -sf -o "$work/out/curl.bin" -w '%{time_total}' "$url")
out_win=$(winepath -w "$work/out")
bare=$(wine "$bench" bare "$url" "$out_win\\bare.bin" | tr -d '\r')
engine=$(wine "$bench" engine "$url" "$out_win\\engine.bin" | tr -d '\r')
echo "curl: seconds=$curl_seconds"
echo "bare: $bare"
echo "engine: $engine"

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }
bytes=$((size_mb * 1024 * 1024))
[ "$(field bytes "$engine")" = "$bytes" ] || { echo "engine fetched $(field bytes "$engine") bytes" >&2; exit 1; }
cmp -s "$work/www/down/big.bin" "$work/out/engine.bin" || { echo "engine file differs" >&2; exit 1; }

python3 - "$bytes" "$curl_seconds" "$(field seconds "$bare")" "$(field seconds "$engine")" \
  "$(field peak_working_set "$engine")" "$(field peak_pagefile "$engine")" <<'PY'
import sys
size, curl_s, bare_s, engine_s, peak_ws, peak_pf = (float(v) for v in sys.argv[1:])
mb = 1024 * 1024
print(f"file: {size / mb:.0f} MB")
print(f"engine throughput: {size / mb / engine_s:.1f} MB/s")
print(f"engine / bare Winsock loop (throughput): {bare_s / engine_s:.2f}")
print(f"engine / native curl (throughput): {curl_s / engine_s:.2f}")
print(f"engine peak working set: {peak_ws / mb:.1f} MB ({peak_ws / size:.2f} of the file;"
      " the written pages of the mapped file count here)")
print(f"engine peak commit (pagefile usage): {peak_pf / mb:.1f} MB ({peak_pf / size:.3f} of the file)")
PY
