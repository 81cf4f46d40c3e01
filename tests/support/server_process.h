#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.h"

// Starting the built server for end-to-end tests and talking raw HTTP to it.
namespace testing_support {

using EnvVars = std::vector<std::pair<std::string, std::string>>;

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();

// Runs a program with its standard output and error captured line by line. Killed (SIGKILL) and reaped
// when the object goes, unless it has ended.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const EnvVars& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The first standard-output line (so far or arriving within timeout) containing needle; "" if none.
  std::string WaitForLine(std::string_view needle, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Everything written to standard output / error so far.
  std::string Stdout();
  std::string Stderr();
  void Signal(int signal);
  // Waits for the end: the exit status, or 128 + the signal that ended it; -1 on timeout. What the
  // process wrote is then in Stdout and Stderr.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool Running();

 private:
  void Pump(int fd, std::string* sink);

  pid_t pid_ = -1;
  int status_ = -1;
  std::mutex mutex_;  // guards out_, err_, status_, streams_ended_
  std::condition_variable changed_;
  std::string out_;
  std::string err_;
  int streamsEnded_ = 0;
  std::thread outReader_;
  std::thread errReader_;
};

// A cache folder of the server's own for the test's duration, so that servers started side by side never
// share one (the second would refuse to start).
class OwnCacheHome {
 protected:
  TempDir cacheHome_;
};

// The zorv binary (the build's, unless `binary` names another) on a free port (unless args name -port):
// waits until it accepts connections. Its default cache folder lies in a temporary folder of its own
// unless env names XDG_CACHE_HOME. A launcher, such as {"/usr/bin/prlimit", "--nofile=1024:1024"}, runs
// the binary.
class ServerProcess : private OwnCacheHome, public ChildProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args = {}, const EnvVars& env = {},
                         const std::vector<std::string>& launcher = {}, const std::string& binary = ZORV_BINARY);
  int Port() const { return port_; }

 private:
  struct Launch {
    std::vector<std::string> Args;
    int Port;
  };
  static Launch WithPort(std::vector<std::string> args);
  // The launcher's arguments, the binary, then the binary's arguments.
  static Launch Behind(const std::vector<std::string>& launcher, const std::string& binary, Launch launch);
  struct Launched {};
  ServerProcess(Launched, Launch launch, const EnvVars& env, const std::vector<std::string>& launcher,
                const std::string& binary);
  int port_;
};

struct HTTPResponse {
  int Status = 0;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  // The first header called name, letter case ignored; "" if absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// Sends bytes to 127.0.0.1:port, half-closes, and returns all bytes read until the server closes (or
// 10 s pass).
std::string RawExchange(int port, const std::string& bytes);
// What a connection that stays open on the client's side got: every byte read, and whether the server
// closed it (rather than 10 s passing without a byte).
struct RawAnswers {
  std::string Bytes;
  bool Closed = false;
};
// Sends bytes to 127.0.0.1:port without closing either side, and reads until the server closes.
RawAnswers RawExchangeKeepingOpen(int port, const std::string& bytes);
// Parses one answer from the start of raw; the body is what follows the head, up to Content-Length.
HTTPResponse ParseResponse(const std::string& raw);
// One request with "Connection: close" and a Host of 127.0.0.1:port unless headers give one.
HTTPResponse Request(int port, const std::string& method, const std::string& target, const std::string& body = "",
                     const std::vector<std::pair<std::string, std::string>>& headers = {});

}  // namespace testing_support
