#pragma once
// The archive as one open file: opened once, shared with readers only, checked,
// and then read as a ZIP through that same handle, so that what was checked is
// what gets extracted. One thread at a time; not copyable or movable, because
// minizip keeps a pointer to it while the ZIP is open.
#include <unzip.h>

#include <cstdint>
#include <vector>

#include "platform/base/handle.h"

namespace platform {
namespace extraction {

class ArchiveFile {
 public:
  ArchiveFile() = default;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Opens `path` for reading while others may read it but not write it.
  // False when it cannot be opened.
  bool Open(const char* path);

  HANDLE handle() const { return file_.get(); }

  // Whether the first 32 bytes can be read, begin with a local-header
  // signature and carry a positive signed word at offset 24 (the first
  // entry's name length in its upper half), as every archive we accept does.
  bool StartsLikeZip() const;

  // Reads exactly `size` bytes at `offset`. Never moves the handle's own file
  // position as minizip sees it, so it may be called while the ZIP is open.
  bool ReadAt(uint64_t offset, void* buffer, uint32_t size) const;

  // Reads the end-of-central-directory record and the central directory
  // through this file. Null on failure. The result must be closed (UniqueZip)
  // before this object goes.
  unzFile OpenZip();

 private:
  static voidpf OpenStream(voidpf opaque, const void* name, int mode);
  static uLong ReadStream(voidpf opaque, voidpf stream, void* buffer, uLong size);
  static uLong WriteStream(voidpf opaque, voidpf stream, const void* buffer, uLong size);
  static ZPOS64_T TellStream(voidpf opaque, voidpf stream);
  static long SeekStream(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
  static int CloseStream(voidpf opaque, voidpf stream);
  static int StreamError(voidpf opaque, voidpf stream);

  // Serves minizip's reads, most of which are a byte or a word of a header,
  // from a window of the file: each ReadFile is a costly round trip under
  // Wine. Writers are denied, so the window cannot go stale.
  uLong ReadBuffered(void* buffer, uLong size);

  UniqueFile file_;
  uint64_t position_ = 0;  // minizip's position; reads are positioned, not sequential
  bool failed_ = false;
  std::vector<unsigned char> window_;
  uint64_t windowStart_ = 0;
};

struct ZipTraits {
  using Type = unzFile;
  static Type Invalid() { return nullptr; }
  static void Close(Type zip) { unzClose(zip); }
};
// An open ZIP reader; its current entry's data, if open, is closed with it.
using UniqueZip = UniqueResource<ZipTraits>;

}  // namespace extraction
}  // namespace platform
