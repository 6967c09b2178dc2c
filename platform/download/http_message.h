#pragma once
// The bytes of one HTTP exchange: the request the engine sends and what it
// reads out of a reply header. Pure text functions; any thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::download_detail {

constexpr size_t kMaxReplyHeader = 4096;  // a longer header fails the download
constexpr size_t kMaxCookieValue = 4086;  // "Cookie: " + value + CR LF fills 4096
constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)";

struct RequestSpec {
  std::string target;  // request path or an absolute URL for a proxy; encoded here
  std::string host;    // the Host line: the host as written in the URL, checked by ParseUrl
  std::string referer;
  std::string cookie;      // empty: no Cookie line; never holds a control byte
  int64_t rangeFrom = -1;  // >= 0: a "Range: bytes=N-" line instead of any cookie
};

// The nine-line GET request, each line ended by CR LF, then an empty line.
std::string BuildRequest(const RequestSpec& fields);

// Offset just past the "\r\n\r\n" that ends a header, or 0 when there is none
// in the first `size` bytes.
size_t FindHeaderEnd(const char* data, size_t size);

struct ReplyHeader {
  int status = -1;         // -1 when no status could be read
  bool hasLength = false;  // false also for a negative or unparsable length
  int32_t length = 0;
  bool hasLocation = false;
  std::string location;
  bool hasCookie = false;
  std::string cookie;    // the first Set-Cookie value, cut at its first ";"
  std::string fileName;  // the raw "filename=" of Content-Disposition, or empty
};

// True when `text` holds a byte below 0x20 or 0x7F. Such a value from a reply
// would end a line of the next request early or carry a line of its own.
bool HasControlByte(const std::string& text);

// Reads a complete header (`header` ends with "\r\n\r\n").
ReplyHeader ParseReplyHeader(const std::string& header);

}  // namespace platform::download_detail
