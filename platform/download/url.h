#pragma once
// Download addresses: the check that StartTask applies, and the pieces that the
// HTTP exchange needs. Pure text functions; any thread.
#include <cstdint>
#include <string>

namespace platform::download_detail {

struct ParsedUrl {
  std::string scheme;  // lower case: http, ftp, mms, mmst or rtsp
  // The text between "://" and the next "/", exactly as written, port
  // included when one is written ("127.0.0.1:8080"). The Host line carries
  // this, which is also what HTTP/1.1 asks for on a port other than 80.
  std::string host;
  std::string hostName;  // host without ":port"
  uint16_t port = 80;
  std::string path;  // from the first "/" after the host on, as written
};

// True when `url` passes the engine's check: a known scheme (any case), "://",
// a non-empty host and a "/" after it. For http the host must pass
// SplitHostPort.
bool ParseUrl(const std::string& url, ParsedUrl* out);

// The URL up to, not including, its last "/" (the default Referer).
std::string UrlDirectory(const std::string& url);

// `target` as the request line carries it: every byte below 0x21 or above
// 0x7E (a space, a control byte, a byte of a non-ASCII name) percent-encoded.
std::string EncodeRequestTarget(const std::string& target);

// "name" or "name:port" (a proxy, or a host as written). False for a name
// that is empty or holds anything but ASCII letters, digits, "-", "_" and
// ".", or a port that is not a number from 1 to 65535: the name goes into the
// Host line as it is.
bool SplitHostPort(const std::string& text, uint16_t defaultPort, std::string* name,
                   uint16_t* port);

// Rebuilds "http://host/path" for a parsed http address.
std::string ComposeHttpUrl(const ParsedUrl& url);

// Case-insensitive prefix test.
bool StartsWithNoCase(const std::string& text, const char* prefix);

}  // namespace platform::download_detail
