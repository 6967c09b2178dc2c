# The public key that update archives are checked against, compiled in as a
# constant. It is the maker's own; there is no default, because a default key
# would be one whose private half someone else holds.
include_guard(GLOBAL)

option(UPDATER_TOOLS_ONLY
  "Build only the signing tool (UpdateSigner), which needs no key; used to make a key pair" OFF)
set(UPDATE_PUBLIC_KEY "" CACHE STRING
  "The maker's update-signing public key: 128 hex digits, the P-256 point X then Y (docs/signing.md)")

string(STRIP "${UPDATE_PUBLIC_KEY}" _update_public_key)
if(_update_public_key STREQUAL "")
  if(UPDATER_TOOLS_ONLY)
    return()
  endif()
  message(FATAL_ERROR
    "UPDATE_PUBLIC_KEY is not set. The updater installs only archives signed by the maker and "
    "needs the maker's public key built in. To make a key pair:\n"
    "  1. configure a tools-only build: cmake -S . -B build/tools "
    "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake -DUPDATER_TOOLS_ONLY=ON\n"
    "  2. cmake --build build/tools --target UpdateSigner\n"
    "  3. wine build/tools/tools/signer/UpdateSigner.exe keygen maker.key\n"
    "     (writes the private key to maker.key, which never goes into the repository, "
    "and prints the public key)\n"
    "  4. configure this build again with -DUPDATE_PUBLIC_KEY=<the printed 128 hex digits>\n"
    "For tests and demos, scripts/signing.sh (ensure_throwaway_key) does all this with a "
    "throwaway key. See docs/signing.md.")
endif()

string(LENGTH "${_update_public_key}" _update_public_key_length)
if(NOT _update_public_key_length EQUAL 128 OR NOT _update_public_key MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR
    "UPDATE_PUBLIC_KEY must be exactly 128 hex digits (the P-256 point X then Y, as "
    "'UpdateSigner keygen' and 'UpdateSigner pubkey' print it); it has ${_update_public_key_length} "
    "characters. See docs/signing.md.")
endif()

set(_update_public_key_bytes "")
foreach(_byte RANGE 63)
  math(EXPR _at "${_byte} * 2")
  string(SUBSTRING "${_update_public_key}" ${_at} 2 _digits)
  if(_byte EQUAL 32)
    string(APPEND _update_public_key_bytes "\n    ")
  endif()
  string(APPEND _update_public_key_bytes "0x${_digits},")
endforeach()

set(UPDATE_PUBLIC_KEY_DIR "${CMAKE_BINARY_DIR}/generated/signing")
file(CONFIGURE OUTPUT "${UPDATE_PUBLIC_KEY_DIR}/update_public_key.h" CONTENT
"#pragma once
// Generated from the build setting UPDATE_PUBLIC_KEY; do not edit.
#include <cstdint>

namespace platform {

// The P-256 point that update archives are checked against: X, then Y.
constexpr uint8_t kUpdatePublicKey[64] = {
    @_update_public_key_bytes@
};

}  // namespace platform
" @ONLY)

add_library(update_public_key INTERFACE)
target_include_directories(update_public_key INTERFACE "${UPDATE_PUBLIC_KEY_DIR}")
