// bare_extract ARCHIVE TARGET_DIR
// The yardstick for the extractor: does its work with as little overhead as
// Win32 and zlib allow and prints "result=R seconds=S" as extract_benchmark
// does (R 1 done, 0 failed). It reads the end record and the central directory
// once each, walks the local headers and the data forwards through one 1 MiB
// window, inflates raw deflate with zlib, checks every CRC-32, and per file
// calls CreateFileW (CREATE_ALWAYS, shared with nobody, the entry's attributes),
// WriteFile in the same 16 KiB pieces, SetFileTime (DOS time, then the local
// extended timestamp), CloseHandle and SetFileAttributesW back to normal;
// directory entries get CreateDirectoryW. Plain ZIP only (no ZIP64, no
// encryption): it measures, it does not guard.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchmarks/update/clock.h"
#include "platform/base/handle.h"

namespace {

using platform::UniqueFile;

constexpr uint32_t kPiece = 16384;
constexpr uint32_t kWindow = 1024 * 1024;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kCentralRecordSize = 46;
constexpr uint32_t kLocalHeaderSize = 30;

uint32_t Get16(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}
uint32_t Get32(const unsigned char* p) { return Get16(p) | Get16(p + 2) << 16; }

std::wstring Wide(const char* text, int size) {
  if (size < 0) size = static_cast<int>(std::strlen(text));
  if (size == 0) return std::wstring();
  const int length = MultiByteToWideChar(CP_ACP, 0, text, size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text, size, &wide[0], length);
  return wide;
}

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, uint32_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  return ReadFile(file, buffer, size, &read, &at) && read == size;
}

// A forward window over the archive: a request it does not hold refills it
// from the requested offset, so a forward walk reads every byte once.
class Window {
 public:
  Window(HANDLE file, uint64_t fileSize) : file_(file), fileSize_(fileSize), bytes_(kWindow) {}

  // `size` contiguous bytes at `offset`; null past the end of the file.
  const unsigned char* Get(uint64_t offset, uint32_t size) {
    if (offset < start_ || offset + size > start_ + held_) {
      if (offset + size > fileSize_ || size > kWindow) return nullptr;
      const uint32_t fill =
          static_cast<uint32_t>(fileSize_ - offset < kWindow ? fileSize_ - offset : kWindow);
      if (!ReadAt(file_, offset, bytes_.data(), fill)) return nullptr;
      start_ = offset;
      held_ = fill;
    }
    return &bytes_[static_cast<size_t>(offset - start_)];
  }

  // Up to `wanted` bytes at `offset`, as many as the window holds from there.
  const unsigned char* Some(uint64_t offset, uint64_t wanted, uint32_t* got) {
    if (offset < start_ || offset >= start_ + held_) {
      const unsigned char* p = Get(offset, 1);
      if (p == nullptr) return nullptr;
    }
    const uint64_t held = start_ + held_ - offset;
    *got = static_cast<uint32_t>(wanted < held ? wanted : held);
    return &bytes_[static_cast<size_t>(offset - start_)];
  }

 private:
  HANDLE file_;
  uint64_t fileSize_;
  std::vector<unsigned char> bytes_;
  uint64_t start_ = 0;
  uint32_t held_ = 0;
};

struct Entry {
  uint32_t flags, method, dosTime, dosDate, crc, compressed, uncompressed, externalAttributes;
  uint64_t localHeader;
  std::string name;
};

bool WritePiece(HANDLE file, const unsigned char* data, uint32_t size, uLong* crc) {
  *crc = crc32(*crc, data, size);
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool CopyStored(Window& window, uint64_t at, uint32_t size, HANDLE out, uLong* crc) {
  for (uint32_t done = 0; done < size;) {
    const uint32_t piece = size - done < kPiece ? size - done : kPiece;
    const unsigned char* data = window.Get(at + done, piece);
    if (data == nullptr || !WritePiece(out, data, piece, crc)) return false;
    done += piece;
  }
  return true;
}

bool Inflate(z_stream& stream, Window& window, uint64_t at, uint32_t size, HANDLE out, uLong* crc) {
  if (inflateReset(&stream) != Z_OK) return false;
  unsigned char piece[kPiece];
  stream.next_out = piece;
  stream.avail_out = kPiece;
  uint64_t left = size;
  for (;;) {
    if (stream.avail_in == 0) {
      if (left == 0) return false;
      uint32_t got = 0;
      const unsigned char* data = window.Some(at, left, &got);
      if (data == nullptr) return false;
      stream.next_in = const_cast<Bytef*>(data);
      stream.avail_in = got;
      at += got;
      left -= got;
    }
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return false;
    if (stream.avail_out == 0 || status == Z_STREAM_END) {
      if (!WritePiece(out, piece, kPiece - stream.avail_out, crc)) return false;
      stream.next_out = piece;
      stream.avail_out = kPiece;
    }
    if (status == Z_STREAM_END) {
      stream.avail_in = 0;
      return true;
    }
  }
}

FILETIME FromUnixTime(uint32_t seconds) {
  const uint64_t units =
      (static_cast<uint64_t>(static_cast<int32_t>(seconds)) + 11644473600ull) * 10000000ull;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(units);
  time.dwHighDateTime = static_cast<DWORD>(units >> 32);
  return time;
}

// The DOS time for all three, then the extended timestamp's Unix times.
void SetTimes(HANDLE file, const Entry& entry, const unsigned char* extra, uint32_t extraSize) {
  FILETIME times[3]{};  // last write, last access, creation: the block's order
  bool has[3]{};
  if (DosDateTimeToFileTime(static_cast<WORD>(entry.dosDate), static_cast<WORD>(entry.dosTime),
                            &times[0])) {
    times[1] = times[2] = times[0];
    has[0] = has[1] = has[2] = true;
  }
  for (uint32_t at = 0; at + 4 <= extraSize;) {
    const uint32_t tag = Get16(extra + at), size = Get16(extra + at + 2);
    if (at + 4 + size > extraSize) break;
    if (tag == 0x5455 && size >= 1) {
      const unsigned flags = extra[at + 4];
      uint32_t next = at + 5;
      for (unsigned k = 0; k < 3; ++k) {
        if ((flags & (1u << k)) == 0) continue;
        if (next + 4 > at + 4 + size) break;
        times[k] = FromUnixTime(Get32(extra + next));
        has[k] = true;
        next += 4;
      }
      break;
    }
    at += 4 + size;
  }
  SetFileTime(file, has[2] ? &times[2] : nullptr, has[1] ? &times[1] : nullptr,
              has[0] ? &times[0] : nullptr);
}

DWORD CreationAttributes(uint32_t external) {
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (external & 0x20) attributes |= FILE_ATTRIBUTE_ARCHIVE;
  if (external & 0x02) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (external & 0x04) attributes |= FILE_ATTRIBUTE_SYSTEM;
  if ((external & 0x01) || !(external & 0x00800000u)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

bool ExtractEntry(const Entry& entry, Window& window, z_stream& stream,
                  const std::wstring& target) {
  const unsigned char* header = window.Get(entry.localHeader, kLocalHeaderSize);
  if (header == nullptr || Get32(header) != 0x04034B50u) return false;
  const uint32_t nameSize = Get16(header + 26), extraSize = Get16(header + 28);
  const uint64_t dataAt = entry.localHeader + kLocalHeaderSize + nameSize + extraSize;

  std::wstring path = target + L'\\' + Wide(entry.name.data(), static_cast<int>(entry.name.size()));
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  if (path.back() == L'\\' || (entry.externalAttributes & 0x40000010u) != 0) {
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
  }
  // Copied: reading the data moves the window.
  std::vector<unsigned char> extra(extraSize);
  if (extraSize > 0) {
    const unsigned char* bytes =
        window.Get(entry.localHeader + kLocalHeaderSize + nameSize, extraSize);
    if (bytes == nullptr) return false;
    std::memcpy(extra.data(), bytes, extraSize);
  }

  bool ok = false;
  {
    UniqueFile out(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               CreationAttributes(entry.externalAttributes), nullptr));
    if (!out) return false;
    uLong crc = crc32(0, nullptr, 0);
    const bool copied = entry.method == 0
                            ? CopyStored(window, dataAt, entry.compressed, out.get(), &crc)
                            : Inflate(stream, window, dataAt, entry.compressed, out.get(), &crc);
    ok = copied && crc == entry.crc;
    if (ok) SetTimes(out.get(), entry, extra.data(), extraSize);
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return ok;
}

// The entries of the central directory, read in one piece; false when the
// end record or the directory cannot be read.
bool ReadCentralDirectory(HANDLE file, uint64_t fileSize, std::vector<Entry>* entries) {
  const uint32_t tailSize =
      static_cast<uint32_t>(fileSize < 65535 + kEndRecordSize ? fileSize : 65535 + kEndRecordSize);
  std::vector<unsigned char> tail(tailSize);
  if (tailSize < kEndRecordSize || !ReadAt(file, fileSize - tailSize, tail.data(), tailSize))
    return false;
  const unsigned char* end = nullptr;
  for (uint32_t at = tailSize - kEndRecordSize + 1; at-- > 0;) {
    if (Get32(&tail[at]) == 0x06054B50u) {
      end = &tail[at];
      break;
    }
  }
  if (end == nullptr) return false;
  const uint32_t count = Get16(end + 10), size = Get32(end + 12), offset = Get32(end + 16);
  if (uint64_t{offset} + size > fileSize) return false;
  std::vector<unsigned char> directory(size);
  if (size > 0 && !ReadAt(file, offset, directory.data(), size)) return false;

  entries->reserve(count);
  for (uint32_t at = 0, k = 0; k < count; ++k) {
    if (at + kCentralRecordSize > size || Get32(&directory[at]) != 0x02014B50u) return false;
    const unsigned char* r = &directory[at];
    const uint32_t nameSize = Get16(r + 28), extraSize = Get16(r + 30), commentSize = Get16(r + 32);
    if (at + kCentralRecordSize + nameSize > size) return false;
    Entry entry{Get16(r + 8),
                Get16(r + 10),
                Get16(r + 12),
                Get16(r + 14),
                Get32(r + 16),
                Get32(r + 20),
                Get32(r + 24),
                Get32(r + 38),
                Get32(r + 42),
                std::string(reinterpret_cast<const char*>(r + kCentralRecordSize), nameSize)};
    entries->push_back(std::move(entry));
    at += kCentralRecordSize + nameSize + extraSize + commentSize;
  }
  return true;
}

int Extract(const char* archive, const char* target) {
  UniqueFile file(CreateFileW(Wide(archive, -1).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size)) return 0;
  std::vector<Entry> entries;
  if (!ReadCentralDirectory(file.get(), static_cast<uint64_t>(size.QuadPart), &entries)) return 0;

  std::wstring root = Wide(target, -1);
  if (!root.empty() && root.back() == L'\\') root.pop_back();
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return 0;
  Window window(file.get(), static_cast<uint64_t>(size.QuadPart));
  bool ok = true;
  for (const Entry& entry : entries) {
    if ((entry.flags & 1) != 0 || (entry.method != 0 && entry.method != 8) ||
        !ExtractEntry(entry, window, stream, root)) {
      ok = false;
      break;
    }
  }
  inflateEnd(&stream);
  return ok ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_extract ARCHIVE TARGET_DIR\n");
    return 2;
  }
  const double start = Now();
  const int result = Extract(argv[1], argv[2]);
  const double seconds = Now() - start;
  std::printf("result=%d seconds=%.6f\n", result, seconds);
  return result == 1 ? 0 : 1;
}
