#pragma once
// Owners for CNG handles, in the shape of platform/base/handle.h.
#include "platform/base/handle.h"
#include "platform/base/win32.h"

#include <bcrypt.h>

namespace platform {

struct BcryptAlgorithmTraits {
  using Type = BCRYPT_ALG_HANDLE;
  static Type Invalid() { return nullptr; }
  static void Close(Type value) { ::BCryptCloseAlgorithmProvider(value, 0); }
};
struct BcryptHashTraits {
  using Type = BCRYPT_HASH_HANDLE;
  static Type Invalid() { return nullptr; }
  static void Close(Type value) { ::BCryptDestroyHash(value); }
};
struct BcryptKeyTraits {
  using Type = BCRYPT_KEY_HANDLE;
  static Type Invalid() { return nullptr; }
  static void Close(Type value) { ::BCryptDestroyKey(value); }
};

using UniqueBcryptAlgorithm = UniqueResource<BcryptAlgorithmTraits>;
using UniqueBcryptHash = UniqueResource<BcryptHashTraits>;
using UniqueBcryptKey = UniqueResource<BcryptKeyTraits>;

// Opens the named CNG algorithm (BCRYPT_SHA256_ALGORITHM, ...); empty on failure.
UniqueBcryptAlgorithm OpenBcryptAlgorithm(const wchar_t* name);

}  // namespace platform
