#include "platform/download/url.h"

#include <cctype>
#include <cstring>

namespace platform::download_detail {
namespace {

bool IsHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

}  // namespace

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    // tolower is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char first.
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

bool SplitHostPort(const std::string& text, uint16_t defaultPort, std::string* name,
                   uint16_t* port) {
  size_t colon = text.find(':');
  std::string host = text.substr(0, colon);
  if (host.empty()) return false;
  for (char c : host) {
    if (!IsHostNameCharacter(c)) return false;
  }
  uint32_t value = defaultPort;
  if (colon != std::string::npos) {
    std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
  }
  *name = host;
  *port = static_cast<uint16_t>(value);
  return true;
}

bool ParseUrl(const std::string& url, ParsedUrl* out) {
  // mmst before mms: the longer scheme must win.
  static const char* const kSchemes[] = {"http", "ftp", "mmst", "mms", "rtsp"};
  // Parallel to kSchemes: entry i is the port of scheme i, so both lists must change together.
  static const uint16_t kPorts[] = {80, 21, 1755, 1755, 554};
  for (size_t i = 0; i < sizeof kSchemes / sizeof kSchemes[0]; ++i) {
    std::string prefix = std::string(kSchemes[i]) + "://";
    if (!StartsWithNoCase(url, prefix.c_str())) continue;
    size_t hostStart = prefix.size();
    size_t slash = url.find('/', hostStart);
    if (slash == std::string::npos || slash == hostStart) return false;
    ParsedUrl parsed;
    parsed.scheme = kSchemes[i];
    parsed.host = url.substr(hostStart, slash - hostStart);
    parsed.path = url.substr(slash);
    parsed.port = kPorts[i];
    if (parsed.scheme == "http") {
      if (!SplitHostPort(parsed.host, 80, &parsed.hostName, &parsed.port)) return false;
    } else {
      parsed.hostName = parsed.host;  // these schemes are not fetched
    }
    *out = parsed;
    return true;
  }
  return false;
}

std::string UrlDirectory(const std::string& url) {
  size_t slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(0, slash);
}

std::string EncodeRequestTarget(const std::string& target) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(target.size());
  for (char c : target) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string ComposeHttpUrl(const ParsedUrl& url) { return "http://" + url.host + url.path; }

}  // namespace platform::download_detail
