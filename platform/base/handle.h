#pragma once
// Small owners for Win32 resources, so that no exit path forgets a release.
#include "platform/base/win32.h"

#include <utility>

namespace platform {

// Owns a value that Traits::Close releases unless it is Traits::Invalid().
template <typename Traits>
class UniqueResource {
 public:
  using T = typename Traits::Type;
  UniqueResource() = default;
  explicit UniqueResource(T value) : value_(value) {}
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueResource() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Invalid(); }
  T release() { return std::exchange(value_, Traits::Invalid()); }
  void reset(T value = Traits::Invalid()) {
    T old = std::exchange(value_, value);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  T value_ = Traits::Invalid();
};

#define PLATFORM_RESOURCE_TRAITS(Name, Type_, InvalidValue, CloseCall) \
  struct Name {                                                        \
    using Type = Type_;                                                \
    static Type Invalid() { return InvalidValue; }                     \
    static void Close(Type value) { CloseCall(value); }                \
  }

PLATFORM_RESOURCE_TRAITS(KernelHandleTraits, HANDLE, nullptr, ::CloseHandle);
PLATFORM_RESOURCE_TRAITS(FileHandleTraits, HANDLE, INVALID_HANDLE_VALUE, ::CloseHandle);
PLATFORM_RESOURCE_TRAITS(FindHandleTraits, HANDLE, INVALID_HANDLE_VALUE, ::FindClose);
PLATFORM_RESOURCE_TRAITS(GdiObjectTraits, HGDIOBJ, nullptr, ::DeleteObject);
PLATFORM_RESOURCE_TRAITS(MappedViewTraits, void*, nullptr, ::UnmapViewOfFile);
PLATFORM_RESOURCE_TRAITS(SocketTraits, SOCKET, INVALID_SOCKET, ::closesocket);
#undef PLATFORM_RESOURCE_TRAITS

// A kernel handle whose "no handle" value is null (threads, events, mappings).
using UniqueHandle = UniqueResource<KernelHandleTraits>;
// A file handle, whose "no handle" value is INVALID_HANDLE_VALUE.
using UniqueFile = UniqueResource<FileHandleTraits>;
using UniqueFind = UniqueResource<FindHandleTraits>;
using UniqueGdiObject = UniqueResource<GdiObjectTraits>;
using UniqueMappedView = UniqueResource<MappedViewTraits>;
using UniqueSocket = UniqueResource<SocketTraits>;

}  // namespace platform
