#!/usr/bin/env bash
# An archive signed by UpdateSigner stays an ordinary ZIP for other tools
# (unzip -t, Python's zipfile), and the signer's commands behave as documented.
# Usage: zip_tools_test.sh PATH_TO_UpdateSigner.exe
set -euo pipefail
signer_exe=$1
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
signer() { wine "$signer_exe" "$@"; }

mkdir -p payload/bin
printf 'line one\nline two\n' > payload/readme.txt
head -c 150000 /dev/urandom > payload/bin/app.dat
python3 - <<'PY'
import zipfile
with zipfile.ZipFile("update.zip", "w") as z:
    z.write("payload/readme.txt", "readme.txt", compress_type=zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("bin/"), b"")
    z.write("payload/bin/app.dat", "bin/app.dat", compress_type=zipfile.ZIP_STORED)
PY

signer keygen maker.key > keygen.out 2> keygen.err || fail "keygen: $(cat keygen.err)"
pub=$(tr -d '\r' < keygen.out)
[[ $pub =~ ^[0-9a-f]{128}$ ]] || fail "keygen printed '$pub'"
secret=$(grep '^QVUS-P256-PRIVATE-KEY:' maker.key | tr -d '\r' | tail -c 65)
[[ $secret =~ ^[0-9a-f]{64}$ ]] || fail "key file has no secret"
! grep -q "$secret" keygen.out keygen.err || fail "keygen printed the private key"
[ "$(signer pubkey maker.key | tr -d '\r')" = "$pub" ] || fail "pubkey differs from keygen"
cp maker.key maker.key.saved
if signer keygen maker.key >/dev/null 2>&1; then fail "keygen overwrote a key file"; fi
cmp -s maker.key maker.key.saved || fail "keygen changed an existing key file"

signer sign maker.key update.zip >/dev/null || fail "sign"
size=$(stat -c %s update.zip)
signer sign maker.key update.zip >/dev/null || fail "sign again"
[ "$(stat -c %s update.zip)" = "$size" ] || fail "signing again changed the size"

unzip -t update.zip > unzip.log 2>&1 || { cat unzip.log >&2; fail "unzip -t"; }
python3 - <<'PY' || fail "python zipfile"
import zipfile
with zipfile.ZipFile("update.zip") as z:
    assert z.testzip() is None, "bad entry"
    assert len(z.comment) == 70 and z.comment[:4] == b"QVUS", z.comment[:8]
    assert z.read("readme.txt") == open("payload/readme.txt", "rb").read()
    assert z.read("bin/app.dat") == open("payload/bin/app.dat", "rb").read()
    assert [i.filename for i in z.infolist()] == ["readme.txt", "bin/", "bin/app.dat"]
PY
signer verify "$pub" update.zip >/dev/null || fail "verify refused the signed archive"

# Refusals: each exits non-zero with a one-line message.
other=$(signer keygen other.key | tr -d '\r') || fail "keygen of a second key"
refused() {
  local what=$1; shift
  local message
  if message=$("$@" 2>&1); then fail "$what: accepted"; fi
  [ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] || fail "$what: message '$message'"
}
refused "another key" signer verify "$other" update.zip
cp update.zip changed.zip
printf 'X' | dd of=changed.zip bs=1 seek=100 conv=notrunc status=none
refused "a changed byte" signer verify "$pub" changed.zip
cp update.zip longer.zip
printf '\0' >> longer.zip
refused "a byte appended" signer verify "$pub" longer.zip
refused "a malformed public key" signer verify "${pub:1}" update.zip
printf 'not a zip\n' > notes.txt
refused "signing a non-ZIP" signer sign maker.key notes.txt
[ "$(cat notes.txt)" = "not a zip" ] || fail "signing a non-ZIP changed it"

# Archives the updater would not install: refused, and the message names the
# entry at which the installation would stop.
names_entry() {
  local what=$1 entry=$2; shift 2
  refused "$what" "$@"
  local message
  message=$("$@" 2>&1) || true
  [[ $message == *"\"$entry\""* ]] || fail "$what: '$message' does not name $entry"
}
python3 - <<'PY2'
import zipfile
with zipfile.ZipFile("bzip2.zip", "w") as z:
    z.writestr("readme.txt", b"text", compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("bin/app.dat", b"data" * 100, compress_type=zipfile.ZIP_BZIP2)
PY2
cp bzip2.zip bzip2.zip.saved
names_entry "signing a bzip2 entry" bin/app.dat signer sign maker.key bzip2.zip
cmp -s bzip2.zip bzip2.zip.saved || fail "signing a bzip2 entry changed the archive"
{ printf 'MZ stub'; cat update.zip; } > prefixed.zip
names_entry "signing an archive with a prefix" readme.txt signer sign maker.key prefixed.zip
names_entry "verifying an archive with a prefix" readme.txt signer verify "$pub" prefixed.zip
echo "signed archive passes unzip -t and zipfile; signer commands behave"
