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

namespace testing_support {

using EnvVars = std::vector<std::pair<std::string, std::string>>;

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

}  // namespace testing_support
