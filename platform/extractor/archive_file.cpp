/*
 * Lets minizip read a ZIP through a Win32 handle that is already open. OpenZip hands over a table
 * of callbacks with this object as the stream; seeks only move position_, and reads go through
 * ReadBuffered, which copies from a window of the file and refills it when the position falls
 * outside. ReadAt bypasses both window and position. Open must succeed before the other calls can
 * read anything.
 */
#include "platform/extractor/archive_file.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace extraction {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50u;
constexpr uint32_t kWindowSize = 65536;

uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

bool ArchiveFile::Open(const char* path) {
  file_.reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
  position_ = 0;
  failed_ = false;
  // ReadBuffered trusts the window wherever the position falls inside it, so bytes of an earlier
  // file must not remain.
  window_.clear();
  return static_cast<bool>(file_);
}

bool ArchiveFile::StartsLikeZip() const {
  unsigned char head[32];
  if (!ReadAt(0, head, sizeof head)) return false;
  if (LittleEndian32(head) != kLocalHeaderSignature) return false;
  // Bytes 26 and 27 form the upper half: a five-byte name with an entry under 64 KiB gives
  // 0x00050000. A name length of 0x8000 or more turns the word negative and fails.
  return static_cast<int32_t>(LittleEndian32(head + 24)) >= 1;
}

bool ArchiveFile::ReadAt(uint64_t offset, void* buffer, uint32_t size) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  if (!ReadFile(file_.get(), buffer, size, &read, &at)) return false;
  return read == size;
}

unzFile ArchiveFile::OpenZip() {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = &ArchiveFile::OpenStream;
  functions.zread_file = &ArchiveFile::ReadStream;
  functions.zwrite_file = &ArchiveFile::WriteStream;
  functions.ztell64_file = &ArchiveFile::TellStream;
  functions.zseek64_file = &ArchiveFile::SeekStream;
  functions.zclose_file = &ArchiveFile::CloseStream;
  functions.zerror_file = &ArchiveFile::StreamError;
  functions.opaque = this;
  position_ = 0;
  failed_ = false;
  // The "name" is never opened: the stream is this already-open file.
  return unzOpen2_64(this, &functions);
}

voidpf ArchiveFile::OpenStream(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
  return opaque;
}

uLong ArchiveFile::ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  return static_cast<ArchiveFile*>(stream)->ReadBuffered(buffer, size);
}

uLong ArchiveFile::ReadBuffered(void* buffer, uLong size) {
  auto* out = static_cast<unsigned char*>(buffer);
  uLong done = 0;
  while (done < size) {
    const uint64_t windowEnd = windowStart_ + window_.size();
    // A request can span windows: with a full window from 0, position 65530 and size 10, six bytes
    // come from this window, then a refill at 65536 supplies the other four.
    if (position_ >= windowStart_ && position_ < windowEnd) {
      const uint64_t available = windowEnd - position_;
      const uLong take = static_cast<uLong>(std::min<uint64_t>(available, size - done));
      std::memcpy(out + done, &window_[static_cast<size_t>(position_ - windowStart_)], take);
      done += take;
      position_ += take;
      continue;
    }
    // Refill the window at the current position.
    window_.resize(kWindowSize);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position_);
    at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
    DWORD read = 0;
    if (!ReadFile(file_.get(), window_.data(), kWindowSize, &read, &at)) {
      // Reading at or past the end is a short read, not a failure.
      if (GetLastError() != ERROR_HANDLE_EOF) failed_ = true;
      read = 0;
    }
    window_.resize(read);
    windowStart_ = position_;
    // No progress is possible at the end or after an error; without this exit the loop would never
    // finish. The caller gets the count copied so far.
    if (read == 0) break;
  }
  return done;
}

uLong ArchiveFile::WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ArchiveFile::TellStream(voidpf, voidpf stream) {
  return static_cast<ArchiveFile*>(stream)->position_;
}

long ArchiveFile::SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* self = static_cast<ArchiveFile*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = self->position_;
      break;
    case ZLIB_FILEFUNC_SEEK_END: {
      LARGE_INTEGER size;
      if (!GetFileSizeEx(self->file_.get(), &size)) return -1;
      base = static_cast<uint64_t>(size.QuadPart);
      break;
    }
    default:
      return -1;
  }
  // The window stays, so a seek back into it costs no ReadFile. A position past the end is
  // accepted; the next read then returns 0.
  self->position_ = base + offset;
  return 0;
}

// The handle belongs to the ArchiveFile, which outlives the ZIP reader.
int ArchiveFile::CloseStream(voidpf, voidpf) { return 0; }

// The flag stays set until Open or OpenZip clears it, so later good reads do not hide a failure.
int ArchiveFile::StreamError(voidpf, voidpf stream) {
  return static_cast<ArchiveFile*>(stream)->failed_ ? 1 : 0;
}

}  // namespace extraction
}  // namespace platform
