#include "tests/extractor/zip_fixture.h"

#include <zip.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace extractor_tests {

Entry File(const std::string& name, const std::string& data, int method) {
  Entry entry;
  entry.name = name;
  entry.data = data;
  entry.method = method;
  return entry;
}

// The name is stored as given; a trailing slash has to come from the caller.
Entry Directory(const std::string& name) {
  Entry entry;
  entry.name = name;
  entry.method = 0;
  entry.externalAttributes = kAttrDirectory;
  return entry;
}

std::string MakeZip(const std::vector<Entry>& entries) {
  testing_support::TempDir scratch("zipfixture");
  const std::string path = scratch.file("fixture.zip");
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) throw std::runtime_error("zipOpen failed");
  for (const Entry& entry : entries) {
    zip_fileinfo info{};
    info.dosDate = entry.dosDateTime;
    info.external_fa = entry.externalAttributes;
    const int opened =
        zipOpenNewFileInZip(zip, entry.name.c_str(), &info,
                            entry.localExtra.empty() ? nullptr : entry.localExtra.data(),
                            static_cast<uInt>(entry.localExtra.size()), nullptr, 0,
                            entry.comment.empty() ? nullptr : entry.comment.c_str(), entry.method,
                            entry.method == 0 ? 0 : 6);
    if (opened != ZIP_OK) throw std::runtime_error("zipOpenNewFileInZip failed");
    if (!entry.data.empty() &&
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) !=
            ZIP_OK) {
      throw std::runtime_error("zipWriteInFileInZip failed");
    }
    zipCloseFileInZip(zip);
  }
  if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("zipClose failed");
  return testing_support::ReadFileBytes(path);
}

// The bytes pass through unsigned char because a signed 0x80 would widen to 0xFFFFFF80 and spoil
// the upper bits. Bytes 34 12 give 0x1234.
uint32_t Get16(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at))) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + 1))) << 8;
}

uint32_t Get32(const std::string& bytes, size_t at) {
  return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

// Bits above the lower 16 are dropped: 0x12345 is written as 45 23.
void Put16(std::string& bytes, size_t at, uint32_t value) {
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

size_t CentralRecordAt(const std::string& zip, int index) {
  // The writer adds no archive comment, so the end record is the last 22 bytes.
  const size_t end = zip.size() - 22;
  if (Get32(zip, end) != 0x06054B50u) throw std::runtime_error("no end record");
  size_t at = Get32(zip, end + 16);
  for (int i = 0; i < index; ++i)
    at += 46 + Get16(zip, at + 28) + Get16(zip, at + 30) + Get16(zip, at + 32);
  return at;
}

size_t LocalHeaderAt(const std::string& zip, int index) {
  return Get32(zip, CentralRecordAt(zip, index) + 42);
}

std::string WithZip64EndRecord(std::string zip) {
  const size_t end = zip.size() - 22;
  if (Get32(zip, end) != 0x06054B50u) throw std::runtime_error("no end record");
  const uint32_t entries = Get16(zip, end + 10), size = Get32(zip, end + 12),
                 offset = Get32(zip, end + 16);
  std::string record(56, '\0');  // the ZIP64 end record, then its locator
  Put32(record, 0, 0x06064B50u);
  Put32(record, 4, 44);  // the record's size after this field
  Put16(record, 12, 45);
  Put16(record, 14, 45);
  Put32(record, 24, entries);
  Put32(record, 32, entries);
  Put32(record, 40, size);
  Put32(record, 48, offset);
  std::string locator(20, '\0');
  Put32(locator, 0, 0x07064B50u);
  Put32(locator, 8, static_cast<uint32_t>(end));
  Put32(locator, 16, 1);  // disks in all
  for (size_t field : {8, 10}) Put16(zip, end + field, 0xFFFF);
  for (size_t field : {12, 16}) Put32(zip, end + field, 0xFFFFFFFFu);
  return zip.substr(0, end) + record + locator + zip.substr(end);
}

std::string TimestampBlock(unsigned flags, const std::vector<int32_t>& times) {
  std::string block(5 + 4 * times.size(), '\0');
  Put16(block, 0, 0x5455);
  Put16(block, 2, static_cast<uint32_t>(1 + 4 * times.size()));
  block[4] = static_cast<char>(flags);
  for (size_t i = 0; i < times.size(); ++i)
    Put32(block, 5 + 4 * i, static_cast<uint32_t>(times[i]));
  return block;
}

}  // namespace extractor_tests
