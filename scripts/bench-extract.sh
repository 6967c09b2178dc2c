#!/usr/bin/env bash
# Extraction benchmark. Builds the extractor's benchmark programs with
# -DUPDATER_BENCHMARKS=ON into build/bench-update (shared with
# bench-update.sh), makes the update benchmark's archive (four large random
# files, 2,000 small text files and the application; see bench-archive.sh),
# the same content split into a small-files-only and a large-files-only
# archive, a signed copy of the full one, and a malformed 114-byte archive
# whose one central record claims 65,535 bytes of extra field. Then, over
# BENCH_REPEAT repetitions (default 7), each one running every measurement
# once, with the order of the programs turned round each time, it prints
# min / median / max of:
#   - the extractor's time / the bare extractor's (bare_extract, the
#     reference: zlib and Win32 doing the same work with the least overhead),
#     on each of the three archives, with Info-ZIP's unzip beside as context
#   - the signature check's time / CNG SHA-256 of the same file alone
#   - the malformed archive's extraction time in ms
# The single times, one line a run, are kept in bench-extract-times.txt in the
# build tree. Every program extracts into a fresh directory; before the timed
# runs each one's output is compared with unzip's. The measured programs run
# on one CPU, BENCH_CPU (default the last; empty for none): moving between CPUs
# of a shared machine spread the hash's times from 0.55 s to 1.05 s, where on
# one CPU they stay within 8 %. The real program is not run, so no port is
# used.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${UPDATER_BENCH_DIR:-$root/build/bench-update}
repeat=${BENCH_REPEAT:-7}
[[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "BENCH_REPEAT must be a positive count" >&2; exit 2; }
cpu=${BENCH_CPU-$(($(nproc) - 1))}
pin=()
if [ -n "$cpu" ]; then pin=(taskset -c "$cpu"); fi

. "$root/scripts/bench-archive.sh"
bench_begin
cmake --build "$build" -j "$(nproc)" --target standin_v2 extract_benchmark bare_extract \
  check_benchmark >/dev/null
programs=$build/benchmarks/update

make_bench_payload "$work/payload" "$build/standin/v2/QuorvelVentis.exe"
archives=(full small large)
(cd "$work/payload" && zip -q -r -6 "$work/full.zip" .)
(cd "$work/payload" && zip -q -r -6 "$work/small.zip" small)
(cd "$work/payload" && zip -q -r -6 "$work/large.zip" big QuorvelVentis.exe)
cp "$work/full.zip" "$work/pakron.zip"
wine "$UPDATE_SIGNER" sign "$UPDATE_SIGNING_KEY" "$(winepath -w "$work/pakron.zip")" >/dev/null
python3 "$root/benchmarks/update/malformed_archive.py" "$work/malformed.zip"
cat "$work"/*.zip > /dev/null  # page cache, for every reader

# Windows names, made once: each winepath is a Wine process of its own.
win() { winepath -w "$1" | tr -d '\r'; }
declare -A winname
for a in "${archives[@]}" pakron malformed; do winname[$a]=$(win "$work/$a.zip"); done
mkdir -p "$work/out"
winname[out]=$(win "$work/out")

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# run TOOL ARCHIVE: one extraction into the fresh directory $work/out;
# prints the seconds it took. Leaves the output for the caller.
run() {
  local tool=$1 archive=$2 line start
  rm -rf "$work/out"
  mkdir "$work/out"
  case $tool in
    unzip)
      start=$EPOCHREALTIME
      "${pin[@]}" unzip -o -q "$work/$archive.zip" -d "$work/out"
      python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$EPOCHREALTIME"
      return ;;
    extractor) line=$("${pin[@]}" wine "$programs/extract_benchmark.exe" "${winname[$archive]}" "${winname[out]}" | tr -d '\r' || true) ;;
    bare) line=$("${pin[@]}" wine "$programs/bare_extract.exe" "${winname[$archive]}" "${winname[out]}" | tr -d '\r' || true) ;;
  esac
  if [ "$(field result "$line")" != 1 ]; then
    echo "$tool on $archive.zip: ${line:-no output}" >&2
    return 1
  fi
  field seconds "$line"
}

check() {
  local line
  line=$("${pin[@]}" wine "$programs/check_benchmark.exe" "${winname[pakron]}" "$1" | tr -d '\r' || true)
  [ "$(field result "$line")" = 1 ] || { echo "check_benchmark $1: ${line:-no output}" >&2; return 1; }
  field seconds "$line"
}

# Once untimed: every program's output must be unzip's, the files' times too.
for a in "${archives[@]}"; do
  run unzip "$a" >/dev/null
  mv "$work/out" "$work/expected"
  for tool in extractor bare; do
    run "$tool" "$a" >/dev/null
    diff -r "$work/expected" "$work/out" >/dev/null || { echo "$tool's output of $a.zip differs from unzip's" >&2; exit 1; }
    python3 - "$work/expected" "$work/out" <<'PY' || { echo "$tool's files of $a.zip differ in time" >&2; exit 1; }
import os, sys
def files(top):
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, top)] = int(os.stat(path).st_mtime)
    return found
sys.exit(0 if files(sys.argv[1]) == files(sys.argv[2]) else 1)
PY
  done
  rm -rf "$work/expected"
done

# The timed runs: each repetition runs everything once, the tools' order
# turned round so that none always follows the same one.
orders=("extractor bare unzip" "bare unzip extractor" "unzip extractor bare")
times=$work/times.txt
: > "$times"
for ((r = 0; r < repeat; r++)); do
  for a in "${archives[@]}"; do
    for tool in ${orders[r % 3]}; do
      seconds=$(run "$tool" "$a")
      echo "$a $tool $seconds" >> "$times"
    done
  done
  if ((r % 2 == 0)); then modes="check hash"; else modes="hash check"; fi
  for m in $modes; do
    seconds=$(check "$m")
    echo "pakron $m $seconds" >> "$times"
  done
  # Its result is reported, not required: the walk may end either way.
  rm -rf "$work/out"
  mkdir "$work/out"
  line=$("${pin[@]}" wine "$programs/extract_benchmark.exe" "${winname[malformed]}" "${winname[out]}" | tr -d '\r' || true)
  [ -n "$(field seconds "$line")" ] || { echo "malformed.zip: ${line:-no output}" >&2; exit 1; }
  echo "malformed extractor $(field seconds "$line") $(field result "$line")" >> "$times"
  echo "repetition $((r + 1)) of $repeat done" >&2
done
rm -rf "$work/out"
cp "$times" "$build/bench-extract-times.txt"

echo "the measured programs ran on CPU ${cpu:-any}"
entries() { unzip -Z1 "$work/$1.zip" | wc -l; }
python3 - "$times" "$repeat" "$(stat -c %s "$work/full.zip")" "$(entries full)" \
  "$(stat -c %s "$work/small.zip")" "$(entries small)" "$(stat -c %s "$work/large.zip")" "$(entries large)" <<'PY'
import statistics, sys
path, repeat = sys.argv[1], int(sys.argv[2])
sizes = {"full": (int(sys.argv[3]), int(sys.argv[4])), "small": (int(sys.argv[5]), int(sys.argv[6])),
         "large": (int(sys.argv[7]), int(sys.argv[8]))}
runs = {}
results = []
for line in open(path):
    archive, tool, seconds, *rest = line.split()
    runs.setdefault((archive, tool), []).append(float(seconds))
    if archive == "malformed":
        results.append(rest[0] if rest else "?")
mb = 1024 * 1024

def spread(values, digits=2):
    return " / ".join(f"{v:.{digits}f}" for v in (min(values), statistics.median(values), max(values)))

def ratios(a, b):
    return [x / y for x, y in zip(a, b)]

print(f"{repeat} repetitions, interleaved; min / median / max")
rows = [("measure", "ratio", "medians")]
for name in ("full", "small", "large"):
    size, count = sizes[name]
    e, b, u = runs[(name, "extractor")], runs[(name, "bare")], runs[(name, "unzip")]
    label = f"{name} archive ({size / mb:.1f} MB, {count} entries): extractor / bare"
    rows.append((label, spread(ratios(e, b)),
                 f"extractor {statistics.median(e) * 1000:.0f} ms, bare {statistics.median(b) * 1000:.0f} ms,"
                 f" unzip {statistics.median(u) * 1000:.0f} ms (extractor / unzip"
                 f" {statistics.median(ratios(e, u)):.2f})"))
c, h = runs[("pakron", "check")], runs[("pakron", "hash")]
rows.append(("signature check / CNG SHA-256 alone", spread(ratios(c, h)),
             f"check {statistics.median(c) * 1000:.0f} ms, hash {statistics.median(h) * 1000:.0f} ms"))
m = [s * 1000 for s in runs[("malformed", "extractor")]]
rows.append(("malformed 114-byte archive: extraction, ms", spread(m, 0),
             "result " + ",".join(sorted(set(results)))))
widths = [max(len(row[k]) for row in rows) for k in range(2)]
for row in rows:
    print(f"{row[0]:<{widths[0]}}  {row[1]:<{widths[1]}}  {row[2]}")
PY
