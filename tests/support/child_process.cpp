/*
 * Starts a program with both output streams on pipes and gathers what it writes while the test
 * goes on. One thread per pipe appends to the shared text under the mutex and signals changed_, on
 * which WaitForLine and Wait sleep. The exit status is collected by Running alone, which Wait
 * polls and the destructor asks before it kills.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace testing_support {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const EnvVars& env) {
  int out[2], err[2];
  // Close-on-exec keeps these descriptors out of other programs started meanwhile, which would
  // hold the pipes open. The copies made by dup2 do not carry the flag and so survive execve.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> envTexts;
  for (char** e = environ; *e; ++e) {
    std::string text = *e;
    bool replaced = false;
    // The equals sign is part of the comparison: replacing PATH drops "PATH=/bin" but keeps
    // "PATH_X=1".
    for (const auto& [name, value] : env) replaced |= text.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) envTexts.push_back(text);
  }
  for (const auto& [name, value] : env) envTexts.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers reach into envTexts, which must not change from here on. All of it is built
  // before the fork, so that the child has nothing to allocate.
  for (auto& e : envTexts) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends are closed by now, or the readers would never see the end. Two threads
  // keep a full pipe on one stream from stalling the child while the other is read.
  outReader_ = std::thread(&ChildProcess::Pump, this, out[0], &out_);
  errReader_ = std::thread(&ChildProcess::Pump, this, err[0], &err_);
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  // Waits without a limit until the pipe ends, which includes any process that inherited it.
  outReader_.join();
  errReader_.join();
}

void ChildProcess::Pump(int fd, std::string* sink) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::scoped_lock lock(mutex_);
    sink->append(buffer, static_cast<std::size_t>(n));
    changed_.notify_all();
  }
  ::close(fd);
  std::scoped_lock lock(mutex_);
  ++streamsEnded_;
  changed_.notify_all();
}

std::string ChildProcess::WaitForLine(std::string_view needle, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::string found;
  // Searches from the start each time, so an earlier line is found again by a later call. Text not
  // yet ended by a line feed does not count.
  changed_.wait_for(lock, timeout, [&] {
    std::size_t begin = 0;
    for (std::size_t end; (end = out_.find('\n', begin)) != std::string::npos; begin = end + 1) {
      std::string_view line(out_.data() + begin, end - begin);
      if (line.find(needle) != std::string_view::npos) {
        found = std::string(line);
        return true;
      }
    }
    return false;
  });
  return found;
}

std::string ChildProcess::Stdout() {
  std::scoped_lock lock(mutex_);
  return out_;
}

std::string ChildProcess::Stderr() {
  std::scoped_lock lock(mutex_);
  return err_;
}

void ChildProcess::Signal(int signal) { ::kill(pid_, signal); }

bool ChildProcess::Running() {
  std::scoped_lock lock(mutex_);
  if (status_ >= 0) return false;
  int raw = 0;
  // waitpid yields the status only once, so it is kept in status_ under the lock. A process ended
  // by SIGKILL gives 128 + 9 = 137.
  if (::waitpid(pid_, &raw, WNOHANG) != pid_) return true;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return false;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // What the process wrote last may still be in the pipes; a child it left running may hold them open.
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(1), [this] { return streamsEnded_ == 2; });
  return status_;
}

}  // namespace testing_support
