#include "platform/extractor/archive_file.h"

#include <algorithm>
#include <cstring>

#include "platform/base/little_endian.h"
#include "platform/base/read_at.h"

namespace platform {
namespace extractor_detail {

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50u;
constexpr uint32_t kZip64EndRecordSignature = 0x06064B50u;
constexpr uint32_t kEndRecordSize = 22;       // without the archive comment
constexpr uint32_t kZip64EndRecordSize = 56;  // without its extensible data

}  // namespace

bool ArchiveFile::Open(const char* path) {
  file_.reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  position_ = 0;
  failed_ = false;
  local_.held = central_.held = 0;
  centralStart_ = UINT64_MAX;
  centralKnown_ = false;
  if (!file_ || !FileSize(file_.get(), size_)) {
    file_.reset();
    return false;
  }
  return true;
}

bool ArchiveFile::StartsLikeZip() const {
  unsigned char head[32];
  if (!ReadAt(0, head, sizeof head)) return false;
  if (ReadLe32(head) != kLocalHeaderSignature) return false;
  return static_cast<int32_t>(ReadLe32(head + 24)) >= 1;
}

bool ArchiveFile::ReadAt(uint64_t offset, void* buffer, uint32_t size) const {
  return Read(offset, buffer, size) == size;
}

uint32_t ArchiveFile::Read(uint64_t offset, void* buffer, uint32_t size) const {
  if (size == 0) return 0;
  Window& window = offset >= centralStart_ ? central_ : local_;
  auto* out = static_cast<unsigned char*>(buffer);
  // Most reads are a byte of a header that the window holds.
  if (offset >= window.start && offset - window.start + size <= window.held) {
    const unsigned char* from = &window.bytes[static_cast<size_t>(offset - window.start)];
    if (size == 1) {
      *out = *from;
    } else {
      std::memcpy(out, from, size);
    }
    return size;
  }
  uint32_t done = 0;
  // Nothing is asked of the system at or past the end: minizip walks a
  // record's claimed extra field a few bytes at a time, however far it runs.
  while (done < size && offset < size_) {
    if (offset < window.start || offset >= window.start + window.held) {
      if (!Refill(window, offset)) break;
    }
    const uint32_t take =
        static_cast<uint32_t>(std::min<uint64_t>(window.start + window.held - offset, size - done));
    std::memcpy(out + done, &window.bytes[static_cast<size_t>(offset - window.start)], take);
    done += take;
    offset += take;
  }
  return done;
}

bool ArchiveFile::Refill(Window& window, uint64_t offset) const {
  window.bytes.resize(window.capacity);
  // A read that carries on from where the window ended, or skips less than
  // a jump's fill, is streaming an entry's data or walking the records of
  // small entries, and gets the whole window; one that jumps further or back
  // may get less (see Window).
  const uint64_t end = window.start + window.held;
  const bool nearby = window.held != 0 && offset >= end && offset - end < window.jumpFill;
  const uint32_t fill =
      static_cast<uint32_t>(std::min<uint64_t>(nearby ? window.capacity : window.jumpFill, size_));
  // A fill that would run past the end of the file takes what comes before
  // `offset` instead: minizip looks for the end record backwards, a piece at
  // a time.
  const uint64_t start = std::min(offset, size_ - fill);
  DWORD read = 0;
  // The size cannot change, so a read inside the file that fails or comes
  // back short of `offset` is a failure, not the end.
  if (!ReadUpTo(file_.get(), start, window.bytes.data(), fill, &read) || read <= offset - start) {
    window.held = 0;
    failed_ = true;
    return false;
  }
  window.start = start;
  window.held = read;
  return true;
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
  centralStart_ = 0;
  centralKnown_ = false;
  // The "name" is never opened: the stream is this already-open file.
  unzFile zip = unzOpen2_64(this, &functions);
  if (zip != nullptr) FindCentralDirectory(zip);
  return zip;
}

bool ArchiveFile::FindCentralDirectory(unzFile zip) {
  // minizip keeps the end record's place to itself. Asking for none of the
  // archive comment, which follows the record's fixed part, leaves the
  // stream just behind that part; the same holds for a ZIP64 end record.
  if (unzGetGlobalComment(zip, nullptr, 0) < 0 || position_ < kEndRecordSize) return false;
  const uint64_t endAt = position_ - kEndRecordSize;
  unsigned char end[kZip64EndRecordSize];
  const uint32_t got = Read(endAt, end, sizeof end);
  uint64_t directorySize = 0, directoryOffset = 0;
  if (got >= kZip64EndRecordSize && ReadLe32(end) == kZip64EndRecordSignature) {
    directorySize = ReadLe64(end + 40);
    directoryOffset = ReadLe64(end + 48);
  } else if (got >= kEndRecordSize && ReadLe32(end) == kEndRecordSignature) {
    directorySize = ReadLe32(end + 12);
    directoryOffset = ReadLe32(end + 16);
  } else {
    return false;
  }
  // minizip has refused a directory that would end past its end record.
  if (directorySize > endAt || directoryOffset > endAt - directorySize) return false;
  centralStart_ = endAt - directorySize;
  centralEnd_ = endAt;
  // minizip counts offsets from where the directory's own offset says the
  // archive begins; bytes put in front of an archive move everything.
  bytesBefore_ = endAt - (directoryOffset + directorySize);
  centralKnown_ = true;
  return true;
}

bool ArchiveFile::CentralDirectoryHolds(uint64_t offset, uint64_t size) const {
  if (!centralKnown_ || offset > centralEnd_ - bytesBefore_) return false;
  const uint64_t at = offset + bytesBefore_;
  return at >= centralStart_ && size <= centralEnd_ - at;
}

voidpf ArchiveFile::OpenStream(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
  return opaque;
}

uLong ArchiveFile::ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* self = static_cast<ArchiveFile*>(stream);
  const uint32_t got = self->Read(self->position_, buffer, static_cast<uint32_t>(size));
  self->position_ += got;
  return got;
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
    case ZLIB_FILEFUNC_SEEK_END:
      base = self->size_;
      break;
    default:
      return -1;
  }
  self->position_ = base + offset;
  return 0;
}

// The handle belongs to the ArchiveFile, which outlives the ZIP reader.
int ArchiveFile::CloseStream(voidpf, voidpf) { return 0; }

// The flag stays set until Open or OpenZip clears it, so later good reads do not hide a failure.
int ArchiveFile::StreamError(voidpf, voidpf stream) {
  return static_cast<ArchiveFile*>(stream)->failed_ ? 1 : 0;
}

}  // namespace extractor_detail
}  // namespace platform
