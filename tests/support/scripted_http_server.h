#pragma once
// A scripted HTTP server on 127.0.0.1 for tests: every accepted connection
// reads one request (recorded byte for byte) and then plays the next scripted
// reply: bytes, pauses, an orderly or an abortive close. Thread-safe; every
// loop is bounded, and the destructor stops the server, ends every connection
// and joins every thread.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// What the server does on one connection once it has read the request.
class ScriptedReply {
 public:
  ScriptedReply() = default;
  // Sends the bytes (in one go).
  ScriptedReply& Send(const std::string& bytes);
  // Sends the bytes in pieces of `piece` bytes with `pauseMs` between them.
  ScriptedReply& SendPaced(const std::string& bytes, size_t piece, int pauseMs);
  // Sends one byte as urgent (out-of-band) data.
  ScriptedReply& SendUrgent(char byte);
  // Keeps the connection open and silent (a stall when nothing follows).
  ScriptedReply& Pause(int ms);
  // Ends with a reset instead of an orderly close. Wine reports a reset to a
  // receive that is not under way as an orderly close.
  ScriptedReply& Reset();
  // Does not wait for the request before playing the script.
  ScriptedReply& WithoutReadingRequest();

  // A whole reply: "HTTP/1.1 " + status, the header lines, an empty line, body.
  static std::string Http(const std::string& status, const std::vector<std::string>& headers,
                          const std::string& body = std::string());
  // Http("200 OK", {"Content-Length: N"}, body)
  static std::string Ok(const std::string& body);

 private:
  friend class ScriptedHttpServer;
  struct Step {
    std::string bytes;
    int pauseMs = 0;
    bool urgent = false;
  };
  std::vector<Step> steps_;
  bool reset_ = false;
  bool readRequest_ = true;
};

class ScriptedHttpServer {
 public:
  // Listens on 127.0.0.1:port; 0 picks a free port. Throws when it cannot.
  explicit ScriptedHttpServer(uint16_t port = 0);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string BaseUrl() const;

  // Replies for the next accepted connections, in order. When none is left a
  // connection gets the fallback (by default "500" and a close).
  void Enqueue(const ScriptedReply& reply);
  void SetFallback(const ScriptedReply& reply);

  // The exact bytes of every request read, in the order of the connections.
  std::vector<std::string> Requests() const;
  size_t ConnectionCount() const;
  // Waits until `count` requests are recorded; false after `timeoutMs`.
  bool WaitForRequests(size_t count, int timeoutMs) const;

  // Stops listening and ends every connection; the destructor calls it.
  void Stop();

  // A port on which nothing listens right now (bound, then released).
  static uint16_t FreePort();

 private:
  void AcceptLoop();
  void Serve(uintptr_t socket);
  bool SleepUnlessStopping(int ms);

  uintptr_t listener_;
  uint16_t port_ = 0;
  bool winsockStarted_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<ScriptedReply> queue_;
  size_t next_ = 0;
  ScriptedReply fallback_;
  std::vector<std::string> requests_;
  size_t connections_ = 0;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A listener on 127.0.0.1 that never accepts. The system completes connects
// to a listener by itself while its backlog has room, so this one fills its
// backlog first: a further connect to port() is then never answered, and
// times out. Throws when the backlog cannot be filled.
class FullBacklogListener {
 public:
  FullBacklogListener();
  ~FullBacklogListener();
  FullBacklogListener(const FullBacklogListener&) = delete;
  FullBacklogListener& operator=(const FullBacklogListener&) = delete;

  uint16_t port() const { return port_; }

 private:
  void Close();

  uintptr_t listener_;
  std::vector<uintptr_t> clients_;  // the connects that fill the backlog
  uint16_t port_ = 0;
};

}  // namespace testing_support
