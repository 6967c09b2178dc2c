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
namespace extractor_detail {

// What every local header, and so every archive we accept, begins with.
constexpr uint32_t kLocalHeaderSignature = 0x04034B50u;

class ArchiveFile {
 public:
  ArchiveFile() = default;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Opens `path` for reading while others may read it but not write it, and
  // takes its size, which therefore cannot change. False when it cannot be
  // opened.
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

  // Whether the central directory of the ZIP last opened holds the `size`
  // bytes of a record at `offset`, a place counted as minizip counts it
  // (unzGetOffset64). False when OpenZip has not succeeded.
  bool CentralDirectoryHolds(uint64_t offset, uint64_t size) const;

 private:
  // Consecutive bytes of the file kept in memory. Each ReadFile is a costly
  // round trip under Wine, and minizip reads its headers a byte or a word at
  // a time. Writers are denied, so a window cannot go stale.
  struct Window {
    Window(uint32_t size, uint32_t afterJump) : capacity(size), jumpFill(afterJump) {}
    const uint32_t capacity;
    // What a read far from the window gets: for the local headers a little,
    // so that counting the entries reads no more than that of the data of
    // each large one.
    const uint32_t jumpFill;
    std::vector<unsigned char> bytes;  // allocated at the first fill
    uint64_t start = 0;
    uint32_t held = 0;
  };

  static voidpf OpenStream(voidpf opaque, const void* name, int mode);
  static uLong ReadStream(voidpf opaque, voidpf stream, void* buffer, uLong size);
  static uLong WriteStream(voidpf opaque, voidpf stream, const void* buffer, uLong size);
  static ZPOS64_T TellStream(voidpf opaque, voidpf stream);
  static long SeekStream(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
  static int CloseStream(voidpf opaque, voidpf stream);
  static int StreamError(voidpf opaque, voidpf stream);

  // Copies up to `size` bytes at `offset`, fewer at the end of the file or
  // when a read fails (which marks the stream failed), and returns how many.
  // Reads of the central directory and its end record are served by one
  // window, the local headers and the entries' data by the other, so that
  // the walk from record to entry does not refill either.
  uint32_t Read(uint64_t offset, void* buffer, uint32_t size) const;
  bool Refill(Window& window, uint64_t offset) const;
  // Learns where the central directory lies once minizip has opened the ZIP.
  bool FindCentralDirectory(unzFile zip);

  UniqueFile file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;  // minizip's position; reads are positioned, not sequential
  mutable bool failed_ = false;
  mutable Window local_{1024 * 1024, 64 * 1024};
  mutable Window central_{256 * 1024, 256 * 1024};
  // Reads from here on go to central_. Everything is local until the ZIP is
  // opened, and central while minizip looks for the end record.
  uint64_t centralStart_ = UINT64_MAX;
  // Where the end record begins, and how many bytes come before what the ZIP
  // counts as its offset 0; known once centralKnown_.
  uint64_t centralEnd_ = 0;
  uint64_t bytesBefore_ = 0;
  bool centralKnown_ = false;
};

struct ZipTraits {
  using Type = unzFile;
  static Type Invalid() { return nullptr; }
  static void Close(Type zip) { unzClose(zip); }
};
// An open ZIP reader; its current entry's data, if open, is closed with it.
using UniqueZip = UniqueResource<ZipTraits>;

}  // namespace extractor_detail
}  // namespace platform
