// Following 301 and 302: other hosts, cookies, relative locations, loops.
#include "tests/download/download_fixture.h"

namespace download_testing {
namespace {

using testing_support::ScriptedHttpServer;
using testing_support::ScriptedReply;

using DownloadRedirect = DownloadTest;

TEST_F(DownloadRedirect, ToAnotherPortSendsCookieAndNewReferer) {
  ScriptedHttpServer other;
  const std::string otherHost = "127.0.0.1:" + std::to_string(other.port());
  server_.Enqueue(ScriptedReply().Send(ScriptedReply::Http(
      "302 Found", {"Set-Cookie: sid=abc123; path=/; HttpOnly",
                    "Location: " + other.BaseUrl() + "/files/real.zip", "Content-Length: 0"})));
  other.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("archive")));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());

  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_EQ(other.Requests()[0],
            "GET /files/real.zip HTTP/1.1\r\n"
            "Host: " +
                otherHost +
                "\r\n"
                "Accept: */*\r\n"
                "Referer: " +
                other.BaseUrl() +
                "/files\r\n"
                "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
                "Cookie: sid=abc123\r\n"
                "Pragma: no-cache\r\n"
                "Cache-Control: no-cache\r\n"
                "Connection: close\r\n"
                "\r\n");
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "archive");
  EXPECT_EQ(recorder_.Find(4)->value, 7);
}

TEST_F(DownloadRedirect, RelativeLocationsStayOnTheHost) {
  const struct {
    const char* location;
    const char* status;
    const char* expectedLine;
  } cases[] = {
      {"next/real.zip", "302 Found", "GET /down/next/real.zip HTTP/1.1\r\n"},
      {"real file.zip", "301 Moved Permanently", "GET /down/real%20file.zip HTTP/1.1\r\n"},
      {"/mirror/real.zip", "301 Moved Permanently", "GET /mirror/real.zip HTTP/1.1\r\n"},
      {"\xb8\xfc\xd0\xc2.zip", "302 Found", "GET /down/%B8%FC%D0%C2.zip HTTP/1.1\r\n"},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer server;
    recorder_.Reset(&object_);
    DeleteFileA(ArchivePath().c_str());
    server.Enqueue(ScriptedReply().Send(
        ScriptedReply::Http(c.status, {std::string("Location: ") + c.location})));
    server.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("rel")));
    Params(server.BaseUrl() + "/down/pakron.zip");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForEnd()) << c.location;
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << c.location;
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n") + 2), c.expectedLine);
    EXPECT_NE(requests[1].find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "rel") << c.location;
  }
}

// A location that carries a control byte would put it into the next request
// line or Host line; it ends the download as a redirect without a location
// does, and nothing reaches the host it names.
TEST_F(DownloadRedirect, ControlBytesInALocationEndTheDownload) {
  ScriptedHttpServer other;
  other.SetFallback(ScriptedReply().Send(ScriptedReply::Ok("injected")));
  const std::string port = std::to_string(other.port());
  const std::string nul(1, '\0');
  const std::string locations[] = {
      "/down/x.zip\nX-Injected: 1",
      "http://127.0.0.1:" + port + "/x.zip\nX-Injected: 1",
      "http://127.0.0.1" + nul + ".evil:" + port + "/x.zip",
      "http://127.0.0.1:" + port + "/x" + nul + ".zip",
      "http://127.0.0.1:" + port + "/x\r.zip",
      "http://127.0.0.1:" + port + "/x\t.zip",
      "http://127.0.0.1:" + port + "/x\x01.zip",
      "http://127.0.0.1:" + port + "/x\x7f.zip",
      // No control byte, but a host outside the name characters.
      "http://127.0.0.1\".evil:" + port + "/x.zip",
  };
  for (const std::string& location : locations) {
    ScriptedHttpServer server;
    server.SetFallback(ScriptedReply().Send(ScriptedReply::Ok("injected")));
    server.Enqueue(ScriptedReply().Send(
        ScriptedReply::Http("302 Found", {"Location: " + location, "Content-Length: 0"})));
    recorder_.Reset(&object_);
    DeleteFileA(ArchivePath().c_str());
    Params(server.BaseUrl() + "/down/pakron.zip");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForEnd()) << location;
    EXPECT_EQ(server.Requests().size(), 1u) << location;
    EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4})) << location;
    EXPECT_EQ(recorder_.Find(4)->value, 0) << location;
    EXPECT_FALSE(FileExists(ArchivePath())) << location;
  }
  EXPECT_EQ(other.ConnectionCount(), 0u);
}

// A cookie value with a control byte is not sent back; the following request
// is the plain one. It still replaces a cookie set before it.
TEST_F(DownloadRedirect, CookieWithAControlByteIsNotSent) {
  const std::string nul(1, '\0');
  const std::vector<std::string> cases[] = {
      {"sid=abc\nX-Injected: 1"},
      {"sid=abc\rX-Injected: 1"},
      {"sid=a" + nul + "bc"},
      {"sid=a\x01"
       "bc"},
      {"sid=a\x7f"},
      {"good=1", "sid=abc\nX-Injected: 1"},
  };
  for (const std::vector<std::string>& cookies : cases) {
    ScriptedHttpServer server;
    for (const std::string& cookie : cookies) {
      server.Enqueue(ScriptedReply().Send(ScriptedReply::Http(
          "302 Found", {"Set-Cookie: " + cookie + "; path=/", "Location: /down/real.zip"})));
    }
    server.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("plain")));
    recorder_.Reset(&object_);
    DeleteFileA(ArchivePath().c_str());
    Params(server.BaseUrl() + "/down/pakron.zip");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForEnd()) << cookies.back();
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), cookies.size() + 1) << cookies.back();
    EXPECT_EQ(requests.back(),
              ExpectedRequest("/down/real.zip", "127.0.0.1:" + std::to_string(server.port()),
                              server.BaseUrl() + "/down"))
        << cookies.back();
    EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "plain") << cookies.back();
  }
}

// The cookie of a redirect comes in "Set-Cookie: " or "Set-cookie: "; a line
// spelled otherwise is no cookie.
TEST_F(DownloadRedirect, CookieLineInItsTwoSpellings) {
  const struct {
    const char* line;
    const char* sentBack;
  } cases[] = {
      {"Set-Cookie: sid=abc; path=/", "Cookie: sid=abc\r\n"},
      {"Set-cookie: sid=abc; path=/", "Cookie: sid=abc\r\n"},
      {"set-cookie: sid=abc; path=/", ""},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply().Send(
        ScriptedReply::Http("302 Found", {c.line, "Location: /down/real.zip"})));
    server.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("baked")));
    recorder_.Reset(&object_);
    DeleteFileA(ArchivePath().c_str());
    Params(server.BaseUrl() + "/down/pakron.zip");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForEnd()) << c.line;
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << c.line;
    EXPECT_EQ(requests[1],
              ExpectedRequest("/down/real.zip", "127.0.0.1:" + std::to_string(server.port()),
                              server.BaseUrl() + "/down", c.sentBack))
        << c.line;
    EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "baked") << c.line;
  }
}

// Ten redirects in a row are followed; the eleventh ends the download (below).
TEST_F(DownloadRedirect, TenInARowAreFollowed) {
  for (int i = 0; i < 10; ++i) {
    server_.Enqueue(ScriptedReply().Send(ScriptedReply::Http(
        i % 2 == 0 ? "302 Found" : "301 Moved Permanently", {"Location: /down/pakron.zip"})));
  }
  server_.Enqueue(ScriptedReply().Send(ScriptedReply::Ok("tenth")));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(server_.Requests().size(), 11u);
  EXPECT_EQ(testing_support::ReadFileBytes(ArchivePath()), "tenth");
  EXPECT_EQ(recorder_.Find(4)->value, 5);
}

TEST_F(DownloadRedirect, EndlessRedirectsFail) {
  server_.SetFallback(
      ScriptedReply().Send(ScriptedReply::Http("302 Found", {"Location: /down/pakron.zip"})));
  Params(ArchiveUrl());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(server_.Requests().size(), 11u) << "ten redirects followed, the eleventh not";
  EXPECT_EQ(recorder_.Find(4)->value, 0);
  EXPECT_FALSE(FileExists(ArchivePath()));
  EXPECT_EQ(recorder_.Order(), (std::vector<int32_t>{5, 9, 4}));
}

}  // namespace
}  // namespace download_testing
