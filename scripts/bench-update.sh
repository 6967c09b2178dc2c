#!/usr/bin/env bash
# Update benchmark. Builds the real program, the stand-in application and the
# update benchmarks with -DUPDATER_BENCHMARKS=ON into build/bench-update, makes
# one archive (large incompressible files plus many small text files, and the
# stand-in of version 2), signs it with the throwaway key, and prints, from one
# run each:
#   - the extractor's throughput / native unzip's, same archive, fresh
#     directory each
#   - end of download to relaunch, less the extraction (with its signature
#     check, timed before and after the update), in ms and against the
#     extraction time
#   - the updater's peak working set and peak commit against the archive size
# BENCH_LARGE_MB (default 96) and BENCH_SMALL_FILES (default 2000, 4 KiB each)
# set the archive's contents.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${UPDATER_BENCH_DIR:-$root/build/bench-update}

. "$root/scripts/bench-archive.sh"
bench_begin
cmake --build "$build" -j "$(nproc)" --target QuorvelUpdater standin_v1 standin_v2 \
  extract_benchmark update_driver >/dev/null
extract=$build/benchmarks/update/extract_benchmark.exe
driver=$build/benchmarks/update/update_driver.exe

# The archive's contents: four large random files, many small text files.
make_bench_payload "$work/payload" "$build/standin/v2/QuorvelVentis.exe"
(cd "$work/payload" && zip -q -r -6 "$work/plain.zip" .)
cp "$work/plain.zip" "$work/pakron.zip"
wine "$UPDATE_SIGNER" sign "$UPDATE_SIGNING_KEY" "$(winepath -w "$work/pakron.zip")" >/dev/null
bytes=$(stat -c %s "$work/pakron.zip")
cat "$work/plain.zip" "$work/pakron.zip" > /dev/null  # page cache, for every reader

# 1. The extractor against native unzip, same unsigned archive, fresh directories.
start=$(date +%s.%N)
unzip -o -q "$work/plain.zip" -d "$work/unzip"
unzip_seconds=$(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(date +%s.%N)")
mkdir "$work/extract"
plain=$(wine "$extract" "$(winepath -w "$work/plain.zip")" "$(winepath -w "$work/extract")" | tr -d '\r')
diff -r "$work/unzip" "$work/extract" >/dev/null || { echo "the extractor's output differs from unzip's" >&2; exit 1; }

# The updater's own extraction: the signed archive with its check, fresh directory.
mkdir "$work/extract-signed"
signed=$(wine "$extract" "$(winepath -w "$work/pakron.zip")" "$(winepath -w "$work/extract-signed")" verified | tr -d '\r')
diff -r "$work/unzip" "$work/extract-signed" >/dev/null || { echo "the checked extraction differs" >&2; exit 1; }

# 2 and 3. A whole update by the real program.
mkdir "$work/program"
cp "$build/updater/QuorvelUpdater.exe" "$work/program/"
cp "$build/standin/v1/QuorvelVentis.exe" "$work/program/"
update=$(wine "$driver" "$(winepath -w "$work/program")" "$(winepath -w "$work/pakron.zip")" | tr -d '\r' | grep "^bytes=")
diff -r -x starts.log -x QuorvelUpdater.exe "$work/unzip" "$work/program" >/dev/null || {
  echo "the update did not install the archive" >&2; exit 1; }
[ ! -e "$work/program/pakron.zip" ] || { echo "the archive was left behind" >&2; exit 1; }

# The checked extraction once more after the update: the mean of the runs on
# either side is what is taken off, so that a drift in the machine's load
# during the run counts on both sides.
mkdir "$work/extract-signed2"
signed2=$(wine "$extract" "$(winepath -w "$work/pakron.zip")" "$(winepath -w "$work/extract-signed2")" verified | tr -d '\r')
diff -r "$work/unzip" "$work/extract-signed2" >/dev/null || { echo "the checked extraction differs" >&2; exit 1; }

echo "unzip: seconds=$unzip_seconds"
echo "extractor: $plain"
echo "extractor (signed, checked), before the update: $signed"
echo "extractor (signed, checked), after the update: $signed2"
echo "update: $update"

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }
python3 - "$bytes" "$unzip_seconds" "$(field seconds "$plain")" "$(field seconds "$signed")" "$(field seconds "$signed2")" \
  "$(field end_to_relaunch "$update")" "$(field peak_working_set "$update")" \
  "$(field peak_pagefile "$update")" <<'PY'
import sys
size, unzip_s, extract_s, before_s, after_s, relaunch_s, peak_ws, peak_pf = (
    float(v) for v in sys.argv[1:])
checked_s = (before_s + after_s) / 2
mb = 1024 * 1024
rest_ms = (relaunch_s - checked_s) * 1000
rows = [
    ("archive", f"{size / mb:.1f} MB"),
    ("extractor throughput", f"{size / mb / extract_s:.1f} MB/s ({extract_s * 1000:.0f} ms)"),
    ("unzip throughput", f"{size / mb / unzip_s:.1f} MB/s ({unzip_s * 1000:.0f} ms)"),
    ("extractor / unzip (throughput)", f"{unzip_s / extract_s:.2f}"),
    ("download end -> relaunch", f"{relaunch_s * 1000:.0f} ms"),
    ("  less checked extraction", f"{rest_ms:.0f} ms ({rest_ms / (checked_s * 1000):.2f} of the"
     f" extraction's {checked_s * 1000:.0f} ms: {before_s * 1000:.0f} before,"
     f" {after_s * 1000:.0f} after)"),
    ("updater peak working set", f"{peak_ws / mb:.1f} MB ({peak_ws / size:.3f} of the archive)"),
    ("updater peak commit", f"{peak_pf / mb:.1f} MB ({peak_pf / size:.3f} of the archive)"),
]
width = max(len(k) for k, _ in rows)
for k, v in rows:
    print(f"{k:<{width}}  {v}")
PY
