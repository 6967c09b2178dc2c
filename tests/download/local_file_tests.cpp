// The local file: an existing file and event 18, the path buffer, a local
// directory with a name from the server.
#include "tests/download/download_fixture.h"

#include "platform/download/task.h"

#include <algorithm>

namespace download_testing {
namespace {

using testing_support::ScriptedReply;

struct ExistingCase {
  const char* name;
  int existing;         // pakron.zip plus pakron(1..existing-1).zip
  int32_t answer;       // to event 18
  const char* created;  // null: the task fails
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ExistingCase& c, std::ostream* out) { *out << c.name; }

class DownloadExistingFile : public DownloadTest,
                             public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(DownloadExistingFile, AnswerToEvent18DecidesTheName) {
  const ExistingCase& c = GetParam();
  for (int i = 0; i < c.existing; ++i) {
    std::string name = i == 0 ? "pakron.zip" : "pakron(" + std::to_string(i) + ").zip";
    testing_support::WriteFileBytes(dir_.file(name), "old!");
  }
  recorder_.answer18 = c.answer;
  server_.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("new archive")));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());

  const RecordedEvent* exists = recorder_.Find(18);
  ASSERT_NE(exists, nullptr);
  EXPECT_EQ(exists->value, 4);
  EXPECT_EQ(exists->secondValue, 11);
  EXPECT_NE(exists->thread, recorder_.Find(4)->thread) << "18 comes on the worker thread";
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "old!");
  // A local file that could not be set up leaves the reply unaccepted.
  EXPECT_EQ(recorder_.Find(4)->value, c.created != nullptr ? 11 : 0);
  // 18 is a direct call on the worker, so it may overtake the queued 5; it
  // is raised before the file is set up, so before 6.
  std::vector<int32_t> order = recorder_.Order();
  const auto at18 = std::find(order.begin(), order.end(), 18);
  EXPECT_LT(at18 - order.begin(), std::find(order.begin(), order.end(), 6) - order.begin());
  order.erase(at18);
  if (c.created != nullptr) {
    EXPECT_EQ(order, (std::vector<int32_t>{5, 6, 3, 16, 8, 4}));
    EXPECT_TRUE(recorder_.hadLocalFile);
    EXPECT_EQ(recorder_.localFile, dir_.file(c.created));
    EXPECT_EQ(testing_support::ReadFileBytes(dir_.file(c.created)), "new archive");
  } else {
    EXPECT_EQ(order, (std::vector<int32_t>{5, 9, 4}));
    EXPECT_FALSE(recorder_.hadLocalFile);
  }
}

INSTANTIATE_TEST_SUITE_P(, DownloadExistingFile,
                         ::testing::Values(ExistingCase{"FirstFreeNumber", 1, 0, "pakron(1).zip"},
                                           ExistingCase{"NextFreeNumber", 3, 0, "pakron(3).zip"},
                                           ExistingCase{"All99Taken", 100, 0, nullptr},
                                           ExistingCase{"AnswerOneAbandons", 1, 1, nullptr},
                                           ExistingCase{"AnswerTwoKeepsThePath", 1, 2, nullptr},
                                           ExistingCase{"OtherAnswerAbandons", 1, 7, nullptr}),
                         CaseName());

using DownloadLocalPath = DownloadTest;

TEST_F(DownloadLocalPath, FitsIn260BytesOrFailsCleanly) {
  // MAX_PATH is 260 with the terminating null, so 259 characters are the longest path that fits
  // and 260 is the first that does not.
  for (size_t length : {259u, 260u, 400u}) {
    // Without a reset, WaitForEnd and Find(4) would be satisfied by the event 4 of the round
    // before.
    recorder_.Reset(&object_);
    // The 1 is for the separator. With a directory of 40 characters, length 259 leaves 218 for the
    // name, and length 400 leaves 359, made of 255 p and 104 q.
    const size_t nameLength = length - dir_.path().size() - 1;
    const std::string path = dir_.file(std::string(std::min<size_t>(nameLength, 255), 'p') +
                                       std::string(nameLength > 255 ? nameLength - 255 : 0, 'q'));
    ASSERT_EQ(path.size(), length);
    server_.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("fits")));
    // The server lives through all rounds, so only the change in its count tells whether this
    // round connected.
    const size_t connectionsBefore = server_.ConnectionCount();
    Params(ArchiveUrl(), path);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForEnd()) << length;
    if (length == 259) {
      EXPECT_EQ(testing_support::ReadFileBytes(path), "fits");
      EXPECT_EQ(recorder_.Find(4)->value, 4);
    } else {
      EXPECT_EQ(server_.ConnectionCount(), connectionsBefore) << "fails before connecting";
      EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4}));
      EXPECT_EQ(recorder_.Find(4)->value, 0);
      EXPECT_FALSE(recorder_.hadLocalFile);
    }
  }
}

// A local path ending in "\" names a directory: the name comes from the
// reply's Content-Disposition, made harmless, or else from the URL.
TEST_F(DownloadLocalPath, DirectoryTakesAHarmlessName) {
  const struct {
    std::string disposition;  // empty: none
    std::string expected;     // empty: the task fails
  } cases[] = {
      {"", "pakron.zip"},
      {"attachment; filename=\"..\\..\\evil<1>.exe\"", "evil1.exe"},
      {"attachment; filename=../../up.zip; size=3", "up.zip"},
      {"attachment; filename=\"..\"", "pakron.zip"},
      {"attachment; filename=" + std::string(250, 'n'), ""},  // over 259 characters
  };
  for (const auto& c : cases) {
    testing_support::TempDir target("qvdir");
    recorder_.Reset(&object_);
    std::vector<std::string> headers = {"Content-Length: 3"};
    if (!c.disposition.empty()) headers.push_back("Content-Disposition: " + c.disposition);
    server_.Enqueue(ScriptedReply().Send(ScriptedReply::Http("200 OK", headers, "abc")));
    Params(ArchiveUrl(), target.path() + "\\");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForEnd()) << c.disposition;
    EXPECT_EQ(recorder_.Find(4)->value, c.expected.empty() ? 0 : 3) << c.disposition;
    if (c.expected.empty()) {
      EXPECT_FALSE(recorder_.hadLocalFile);
      continue;
    }
    EXPECT_EQ(recorder_.localFile, target.file(c.expected)) << c.disposition;
    EXPECT_EQ(testing_support::ReadFileBytes(target.file(c.expected)), "abc") << c.disposition;
  }
  EXPECT_FALSE(FileExists(dir_.file("evil1.exe")));
}

using DownloadLocalFileSetUp = DownloadTest;

// A local file that cannot be created or mapped leaves the reply unaccepted:
// no event 3, and event 4 carries 0, not the length the reply stated.
TEST_F(DownloadLocalFileSetUp, FileThatCannotBeSetUpAcceptsNoReply) {
  const struct {
    const char* name;
    std::string localPath;
    const char* length;
  } cases[] = {
      {"NoSuchFolder", dir_.file("missing\\pakron.zip"), "5"},
      // More than a 32-bit process can map in one piece.
      {"TooLargeToMap", ArchivePath(), "2147483647"},
  };
  for (const auto& c : cases) {
    recorder_.Reset(&object_);
    server_.Enqueue(ScriptedReply().Send(
        ScriptedReply::Http("200 OK", {std::string("Content-Length: ") + c.length}, "hello")));
    const size_t connectionsBefore = server_.ConnectionCount();
    Params(ArchiveUrl(), c.localPath);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForEnd()) << c.name;
    EXPECT_EQ(server_.ConnectionCount(), connectionsBefore + 1) << c.name;
    EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4})) << c.name;
    EXPECT_EQ(recorder_.Find(4)->value, 0) << c.name;
    EXPECT_FALSE(recorder_.hadLocalFile) << c.name;
    EXPECT_FALSE(FileExists(c.localPath)) << c.name;
  }
}

using DownloadLocalFileWrite = DownloadTest;

// A write that fails leaves the bytes out of the file, so the position stays
// where the file stands and the attempt fails; nothing resumes from a
// position that the file never reached. The file is closed under the
// transfer, as the task's end would close it.
TEST_F(DownloadLocalFileWrite, FailedWriteFailsTheAttemptWhereTheFileStands) {
  const std::string body = PatternBytes(30000);
  server_.Enqueue(
      ScriptedReply()
          .Send(ScriptedReply::Http("200 OK", {"Content-Length: 30000"}) + body.substr(0, 5000))
          .Pause(500));
  server_.Enqueue(ScriptedReply().Send(
      ScriptedReply::Http("206 Partial Content", {"Content-Length: 25000"}) + body.substr(5000)));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  for (int i = 0; i < 300 && platform::GetBytesReceived(&object_) < 5000; ++i) Sleep(10);
  ASSERT_EQ(platform::GetBytesReceived(&object_), 5000);
  object_.Task.load()->file.Close();
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 6, 3, 16, 9, 4}));
  EXPECT_EQ(recorder_.Find(9)->value, 0) << "no byte reached the file";
  EXPECT_EQ(recorder_.Find(4)->value, 30000);
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), std::string(30000, '\0'));
}

}  // namespace
}  // namespace download_testing
