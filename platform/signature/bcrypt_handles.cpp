/*
 * Opens a CNG algorithm provider by name and hands it over in an owner that closes it.
 */
#include "platform/signature/bcrypt_handles.h"

namespace platform {

UniqueBcryptAlgorithm OpenBcryptAlgorithm(const wchar_t* name) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, name, nullptr, 0))) {
    return UniqueBcryptAlgorithm();
  }
  return UniqueBcryptAlgorithm(algorithm);
}

}  // namespace platform
