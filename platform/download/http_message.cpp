#include "platform/download/http_message.h"

#include "platform/download/url.h"

#include <algorithm>
#include <cstring>

namespace platform::download_detail {
namespace {

// The value of the first line that begins with `name` exactly (name includes
// its ": "), up to the line's end; false when no line does.
bool FindField(const std::string& header, const char* name, std::string* value) {
  size_t lineStart = 0;
  const size_t nameLength = std::strlen(name);
  while (lineStart < header.size()) {
    size_t lineEnd = header.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = header.size();
    if (lineEnd - lineStart >= nameLength && header.compare(lineStart, nameLength, name) == 0) {
      *value = header.substr(lineStart + nameLength, lineEnd - lineStart - nameLength);
      return true;
    }
    lineStart = lineEnd + 2;
  }
  return false;
}

// Works like FindField but ignores the case of the name. A name passed without its trailing space
// leaves that space at the start of the value.
bool FindFieldNoCase(const std::string& header, const char* name, std::string* value) {
  size_t lineStart = 0;
  while (lineStart < header.size()) {
    size_t lineEnd = header.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = header.size();
    std::string line = header.substr(lineStart, lineEnd - lineStart);
    if (StartsWithNoCase(line, name)) {
      *value = line.substr(std::strlen(name));
      return true;
    }
    lineStart = lineEnd + 2;
  }
  return false;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// A signed 32-bit decimal; only a non-negative one counts as a length.
bool ParseLength(const std::string& text, int32_t* value) {
  std::string digits = Trim(text);
  // Ten digits are enough for 2147483647 and keep the 64-bit sum from overflowing. A longer text
  // is refused even when it only has leading zeros.
  if (digits.empty() || digits.size() > 10) return false;
  int64_t result = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  // Ten digits can still be too many: 2147483648 is refused here, and *value stays untouched.
  if (result > INT32_MAX) return false;
  *value = static_cast<int32_t>(result);
  return true;
}

std::string FileNameOfDisposition(const std::string& disposition) {
  // Look for "filename=" that is not "filename*=" (the latter is encoded and
  // would need a charset; the plain form is the one servers always send).
  std::string lower;
  for (char c : disposition) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // The lower-case copy has the same length as the original, so an offset found in it is valid in
  // both, and the name keeps its own case. "filename*=" does not match because the "*" stands
  // before the "=".
  size_t at = lower.find("filename=");
  if (at == std::string::npos) return std::string();
  std::string rest = disposition.substr(at + 9);
  if (!rest.empty() && rest[0] == '"') {
    size_t close = rest.find('"', 1);
    // For "a.txt" in quotes the closing quote is at 6, so 5 characters are taken from 1. Without a
    // closing quote the rest of the text is the name.
    return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return Trim(rest.substr(0, rest.find(';')));
}

}  // namespace

std::string BuildRequest(const RequestSpec& fields) {
  std::string request;
  request.reserve(512 + fields.cookie.size());
  request += "GET " + EncodeRequestTarget(fields.target) + " HTTP/1.1\r\n";
  request += "Host: " + fields.host + "\r\n";
  request += "Accept: */*\r\n";
  request += "Referer: " + fields.referer + "\r\n";
  request += std::string("User-Agent: ") + kUserAgent + "\r\n";
  if (fields.rangeFrom >= 0)
    request += "Range: bytes=" + std::to_string(fields.rangeFrom) + "-\r\n";
  else if (!fields.cookie.empty())
    request += "Cookie: " + fields.cookie + "\r\n";
  request += "Pragma: no-cache\r\n";
  request += "Cache-Control: no-cache\r\n";
  request += "Connection: close\r\n";
  request += "\r\n";
  return request;
}

bool HasControlByte(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

size_t FindHeaderEnd(const char* data, size_t size) {
  // Comparing i + 4 with size, rather than i with size - 4, keeps a size below 4 from wrapping
  // round. A match gives at least 4, so 0 is free to mean "none".
  for (size_t i = 0; i + 4 <= size; ++i) {
    if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n')
      return i + 4;
  }
  return 0;
}

ReplyHeader ParseReplyHeader(const std::string& header) {
  ReplyHeader reply;
  // npos is the largest size_t, so min picks whichever version is present, or the earlier one if
  // both are.
  size_t version = std::min(header.find("HTTP/1.1"), header.find("HTTP/1.0"));
  // The code is the three characters after the version and one separator.
  if (version != std::string::npos && version + 12 <= header.size()) {
    int code = 0;
    bool digits = true;
    for (size_t i = version + 9; i < version + 12; ++i) {
      char c = header[i];
      if (c < '0' || c > '9') digits = false;
      code = code * 10 + (c - '0');
    }
    // With "HTTP/1.1 206 OK" at 0, characters 9 to 11 give 206. One non-digit among them leaves
    // status at -1.
    if (digits) reply.status = code;
  }

  std::string value;
  if (FindField(header, "Content-Length: ", &value) ||
      FindField(header, "Content-length: ", &value))
    reply.hasLength = ParseLength(value, &reply.length);
  if (FindField(header, "Location: ", &value)) {
    reply.hasLocation = true;
    reply.location = Trim(value);
  }
  if (FindField(header, "Set-Cookie: ", &value) || FindField(header, "Set-cookie: ", &value)) {
    reply.hasCookie = true;
    // "sid=1; path=/" becomes "sid=1"; without a ";" find gives npos and the whole value is kept.
    reply.cookie = value.substr(0, value.find(';'));
  }
  if (FindFieldNoCase(header, "Content-Disposition:", &value))
    reply.fileName = FileNameOfDisposition(value);
  return reply;
}

}  // namespace platform::download_detail
