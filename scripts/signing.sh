# Sourced: ensure_throwaway_key ROOT makes sure a throwaway signing key exists
# for tests and demos, building the signing tool first if needed, and exports
#   UPDATE_PUBLIC_KEY   the key's public half, for -DUPDATE_PUBLIC_KEY=...
#   UPDATE_SIGNER       the signing tool (run it with wine)
#   UPDATE_SIGNING_KEY  the private key file
# Call it after wine_env_start (the tool runs under Wine). The key is made once
# and kept under build/, never in the repository; a maker's real key is made
# the same way by hand (docs/signing.md). UPDATER_TOOLS_BUILD_DIR and
# UPDATER_KEY_DIR move the tool's build tree and the key elsewhere.
ensure_throwaway_key() {
  local root=$1
  local tools=${UPDATER_TOOLS_BUILD_DIR:-$root/build/tools}
  local keys=${UPDATER_KEY_DIR:-$root/build/keys}
  local signer=$tools/tools/signer/UpdateSigner.exe

  # Configured once; built every time, which is quick when nothing changed.
  ( . "$root/scripts/configure.sh"
    if [ ! -f "$tools/CMakeCache.txt" ]; then
      # configure_build reads $root, which is this function's own here.
      configure_build "$tools" "http://127.0.0.1/down/" -DUPDATER_TOOLS_ONLY=ON \
        -DUPDATER_TESTS=OFF || exit 1
    fi
    cmake --build "$tools" -j "$(nproc)" --target UpdateSigner >/dev/null ) || {
    echo "ensure_throwaway_key: cannot build the signing tool" >&2; return 1; }

  mkdir -p "$keys"
  local key=$keys/throwaway.key public
  if [ ! -f "$key" ]; then
    public=$(cd "$keys" && wine "$signer" keygen throwaway.key | tr -d '\r') || {
      echo "ensure_throwaway_key: keygen failed" >&2; return 1; }
  else
    public=$(cd "$keys" && wine "$signer" pubkey throwaway.key | tr -d '\r') || {
      echo "ensure_throwaway_key: $key is not a key file" >&2; return 1; }
  fi
  if [ "${#public}" -ne 128 ] || [[ $public == *[!0-9a-f]* ]]; then
    echo "ensure_throwaway_key: unexpected public key '$public'" >&2; return 1
  fi
  export UPDATE_PUBLIC_KEY=$public UPDATE_SIGNER=$signer UPDATE_SIGNING_KEY=$key
}
