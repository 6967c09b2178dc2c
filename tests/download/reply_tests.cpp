// How the engine takes a reply: lengths, status codes, header size, and the
// events of a complete download.
#include "tests/download/download_fixture.h"

#include <numeric>

namespace download_testing {
namespace {

using testing_support::ScriptedReply;

struct ReplyCase {
  const char* name;
  std::string reply;
  bool writesFile;
  std::string fileBytes;
  int32_t endValue;  // the value of event 4
  // When not 0: this many of the last bytes of the header's "\r\n\r\n", and
  // what follows them, come after a pause, in a receive of their own.
  size_t blankLineBytesLater = 0;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class DownloadReply : public DownloadTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(DownloadReply, TakesOrRefusesTheReply) {
  const ReplyCase& c = GetParam();
  if (c.blankLineBytesLater == 0) {
    server_.Enqueue(ScriptedReply().Send(c.reply));
  } else {
    const size_t split = c.reply.find("\r\n\r\n") + 4 - c.blankLineBytesLater;
    server_.Enqueue(
        ScriptedReply().Send(c.reply.substr(0, split)).Pause(300).Send(c.reply.substr(split)));
  }
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(server_.ConnectionCount(), 1u) << "no new attempt after a reply";
  const RecordedEvent* ended = recorder_.Find(4);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->value, c.endValue);
  EXPECT_EQ(FileExists(ArchivePath()), c.writesFile);
  EXPECT_EQ(recorder_.hadLocalFile, c.writesFile);
  if (c.writesFile) {
    EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), c.fileBytes);
    ASSERT_NE(recorder_.Find(3), nullptr);
    EXPECT_EQ(recorder_.Find(3)->value, static_cast<int32_t>(c.fileBytes.size()));
    std::vector<int32_t> order = c.fileBytes.empty() ? std::vector<int32_t>{5, 6, 3, 8, 4}
                                                     : std::vector<int32_t>{5, 6, 3, 16, 8, 4};
    EXPECT_EQ(recorder_.Order(), order);
  } else {
    EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4}));
    EXPECT_GE(recorder_.LogsAtLevel(3), 1u) << "the refusal is logged as an error";
  }
}

// Adds no header of its own, so a case can leave out, misspell or spoil Content-Length. Each
// header ends its own line, and the extra CR LF before the body makes the blank line that closes
// the header.
std::string Reply(const std::string& statusLine, const std::vector<std::string>& headers,
                  const std::string& body = "hello") {
  std::string reply = statusLine + "\r\n";
  for (const std::string& h : headers) reply += h + "\r\n";
  return reply + "\r\n" + body;
}

// A 200 of "hello" whose header, its empty line included, is `size` bytes.
std::string ReplyWithHeaderOf(size_t size) {
  const size_t bare = Reply("HTTP/1.1 200 OK", {"Content-Length: 5", "X-Pad: "}, "").size();
  return Reply("HTTP/1.1 200 OK", {"Content-Length: 5", "X-Pad: " + std::string(size - bare, 'p')});
}

INSTANTIATE_TEST_SUITE_P(
    , DownloadReply,
    ::testing::Values(
        ReplyCase{"Length", Reply("HTTP/1.1 200 OK", {"Content-Length: 5"}), true, "hello", 5},
        ReplyCase{"SecondSpelling", Reply("HTTP/1.1 200 OK", {"Content-length: 5"}), true, "hello",
                  5},
        ReplyCase{"Http10", Reply("HTTP/1.0 200 OK", {"Server: t", "Content-Length: 5"}), true,
                  "hello", 5},
        ReplyCase{"BytesBeyondLengthIgnored",
                  Reply("HTTP/1.1 200 OK", {"Content-Length: 5"}, "helloWORLD"), true, "hello", 5},
        ReplyCase{"ZeroLength", Reply("HTTP/1.1 200 OK", {"Content-Length: 0"}, ""), true, "", 0},
        ReplyCase{"SmallLetters", Reply("HTTP/1.1 200 OK", {"content-length: 5"}), false, "", -1},
        ReplyCase{"NoLength", Reply("HTTP/1.1 200 OK", {"Server: t"}), false, "", -1},
        ReplyCase{"NegativeLength", Reply("HTTP/1.1 200 OK", {"Content-Length: -5"}), false, "",
                  -1},
        ReplyCase{"UnparsableLength", Reply("HTTP/1.1 200 OK", {"Content-Length: 5x"}), false, "",
                  -1},
        ReplyCase{"LengthOver32Bits", Reply("HTTP/1.1 200 OK", {"Content-Length: 4294967301"}),
                  false, "", -1},
        ReplyCase{"PartialToWholeRequest",
                  Reply("HTTP/1.1 206 Partial Content", {"Content-Length: 5"}), false, "", -1},
        ReplyCase{"BadRequest", Reply("HTTP/1.1 400 Bad Request", {"Content-Length: 5"}), false, "",
                  0},
        ReplyCase{"NotFound", Reply("HTTP/1.1 404 Not Found", {"Content-Length: 5"}), false, "", 0},
        ReplyCase{"Forbidden", Reply("HTTP/1.1 403 Forbidden", {"Content-Length: 5"}), false, "",
                  0},
        ReplyCase{"Unavailable", Reply("HTTP/1.1 503 Busy", {"Content-Length: 5"}), false, "", 0},
        ReplyCase{"GarbledStatus", Reply("HTTP/1.1 2x0 OK", {"Content-Length: 5"}), false, "", 0},
        ReplyCase{
            "HeaderOver4096",
            Reply("HTTP/1.1 200 OK", {"Content-Length: 5", "X-Pad: " + std::string(4100, 'p')}),
            false, "", 0},
        ReplyCase{"HeaderOfExactly4096", ReplyWithHeaderOf(4096), true, "hello", 5},
        ReplyCase{"HeaderOf4097", ReplyWithHeaderOf(4097), false, "", 0},
        ReplyCase{"BlankLineSplitBeforeItsLastByte",
                  Reply("HTTP/1.1 200 OK", {"Content-Length: 5"}), true, "hello", 5, 1},
        ReplyCase{"BlankLineSplitInItsMiddle", Reply("HTTP/1.1 200 OK", {"Content-Length: 5"}),
                  true, "hello", 5, 2},
        ReplyCase{"BlankLineSplitAfterItsFirstByte",
                  Reply("HTTP/1.1 200 OK", {"Content-Length: 5"}), true, "hello", 5, 3},
        ReplyCase{"RedirectWithoutLocation", Reply("HTTP/1.1 302 Found", {"Content-Length: 0"}, ""),
                  false, "", 0},
        ReplyCase{"RedirectToFtp",
                  Reply("HTTP/1.1 302 Found", {"Location: ftp://127.0.0.1/pakron.zip"}, ""), false,
                  "", 0}),
    CaseName());

using DownloadEvents = DownloadTest;

// A body of several buffers, arriving in pieces.
TEST_F(DownloadEvents, CompleteDownloadEventsAndFile) {
  const std::string body = PatternBytes(50000);
  server_.Enqueue(ScriptedReply()
                      .Send(ScriptedReply::Http("200 OK", {"Content-Length: 50000"}))
                      .SendPaced(body, 7000, 5));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_NE(object_.Task.load(), nullptr);
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), body);
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 6, 3, 16, 8, 4}));
  std::vector<RecordedEvent> events = recorder_.Events();
  int32_t counted = 0;
  const RecordedEvent* total = nullptr;
  const RecordedEvent* ended = nullptr;
  for (const RecordedEvent& e : events) {
    if (e.event == 16) counted += e.value;
    if (e.event == 3) total = &e;
    if (e.event == 4) ended = &e;
    EXPECT_EQ(e.task, events.front().task);
    if (e.event != 4) {
      EXPECT_EQ(e.connection, events.front().connection);
    }
  }
  ASSERT_TRUE(total && ended);
  EXPECT_EQ(counted, 50000);
  EXPECT_EQ(total->value, 50000);
  EXPECT_EQ(total->secondValue, 0);
  EXPECT_EQ(ended->value, 50000);
  EXPECT_EQ(ended->connection, 0u);
  EXPECT_EQ(recorder_.Find(6)->value, 0);
  EXPECT_EQ(recorder_.Find(6)->secondValue, 50000);
  EXPECT_EQ(recorder_.Find(8)->value, 50000);
  // Queued events and event 4 come on the task thread, not the caller's.
  EXPECT_EQ(total->thread, ended->thread);
  EXPECT_NE(ended->thread, GetCurrentThreadId());

  // Inside event 4: the task still attached, the file closed.
  EXPECT_EQ(recorder_.bytesAtEnd, 50000);
  EXPECT_TRUE(recorder_.hadLocalFile);
  EXPECT_EQ(recorder_.localFile, ArchivePath());
  EXPECT_TRUE(recorder_.fileClosedAtEnd);
  // Afterwards: released and detached.
  EXPECT_EQ(platform::GetBytesReceived(&object_), 0);
  char path[MAX_PATH];
  EXPECT_FALSE(platform::GetTaskLocalFile(&object_, path, sizeof path));
  // Log lines carry the local date.
  ASSERT_FALSE(recorder_.Logs().empty());
  EXPECT_NE(recorder_.Logs().front().time.find("年"), std::string::npos);
}

// Urgent data is no error of the connection: the byte is out of band, and the
// body around it arrives whole on the one connection.
TEST_F(DownloadEvents, UrgentDataDuringTheBodyIsNoReceiveFailure) {
  const std::string body = PatternBytes(30000);
  server_.Enqueue(
      ScriptedReply()
          .Send(ScriptedReply::Http("200 OK", {"Content-Length: 30000"}) + body.substr(0, 10000))
          .Pause(200)
          .SendUrgent('!')
          .Pause(200)
          .Send(body.substr(10000)));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(server_.ConnectionCount(), 1u);
  const std::string file = testing_support::ReadFileBytes(ArchivePath());
  EXPECT_TRUE(file == body) << "the file differs from the body";
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 6, 3, 16, 8, 4}));
}

}  // namespace
}  // namespace download_testing

namespace download_testing {
namespace {

using DownloadSpeedLimit = DownloadTest;

// 5000 bytes at 4000 bytes a second, sent with the header: the header's
// receives take at most 4096 bytes, so however late the engine reads, the
// rest comes through at least one limited receive, which is followed by the
// rest of its second.
TEST_F(DownloadSpeedLimit, HoldsTheConnectionToTheLimit) {
  const std::string body = PatternBytes(5000);
  server_.Enqueue(testing_support::ScriptedReply().Send(
      testing_support::ScriptedReply::Http("200 OK", {"Content-Length: 5000"}, body)));
  Params(ArchiveUrl()).SpeedLimit = 4000;
  const Stopwatch watch;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_GE(watch.ElapsedMs(), 950);
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), body);
}

}  // namespace
}  // namespace download_testing
