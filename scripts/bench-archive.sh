# Sourced by the update and extraction benchmarks, after setting root and build.
#
# bench_begin installs what is missing, starts the Wine environment, makes the
# scratch directory $work (removed on exit, when the environment stops too),
# makes sure the throwaway signing key exists and configures $build with the
# benchmarks and the stand-in application.
bench_begin() {
  bash "$root/scripts/setup.sh"
  . "$root/scripts/wine-env.sh"
  wine_env_start "$root" virtual
  work=$(mktemp -d)
  trap bench_end EXIT
  . "$root/scripts/signing.sh"
  ensure_throwaway_key "$root"
  . "$root/scripts/configure.sh"
  # The stand-in application lives with the tests; only its suite is configured.
  configure_build "$build" "http://127.0.0.1:47180/down/" -DUPDATER_BENCHMARKS=ON \
    -DUPDATER_TESTS=ON -DUPDATER_TEST_SUITES=standin -DUPDATE_PUBLIC_KEY="$UPDATE_PUBLIC_KEY"
}

bench_end() {
  rm -rf "$work"
  wine_env_stop
}

# make_bench_payload DIR APP fills DIR with the update archive's contents: DIR/big holds four large random
# files of BENCH_LARGE_MB in all (default 96), DIR/small holds BENCH_SMALL_FILES
# small text files (default 2000, 4 KiB each, in 20 folders), and APP is copied
# in as DIR/QuorvelVentis.exe.
make_bench_payload() {
  local dir=$1 app=$2
  local large_mb=${BENCH_LARGE_MB:-96} small_files=${BENCH_SMALL_FILES:-2000} i
  mkdir -p "$dir/big" "$dir/small"
  for i in 1 2 3 4; do
    head -c "$((large_mb * 1024 * 1024 / 4))" /dev/urandom > "$dir/big/part$i.bin"
  done
  python3 - "$dir/small" "$small_files" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
words = [f"word{i}" for i in range(500)]
for i in range(count):
    folder = os.path.join(root, f"d{i % 20:02d}")
    os.makedirs(folder, exist_ok=True)
    text = " ".join(rng.choice(words) for _ in range(700))[:4096]
    with open(os.path.join(folder, f"f{i:05d}.txt"), "w") as f:
        f.write(text)
PY
  cp "$app" "$dir/QuorvelVentis.exe"
}
