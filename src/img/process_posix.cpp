#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>

#include "img/process.h"
#include "util/format.h"
#include "util/path.h"

extern char** environ;

namespace img {

namespace {

// A file descriptor closed when the object goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// Close-on-exec, so that children started at the same time by other threads never hold our ends and
// keep a stream open after our child has exited.
std::pair<Pipe, util::Error> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return {Pipe(), util::Error::New("pipe: " + util::ErrnoError(errno).message())};
  return {Pipe{Fd(fds[0]), Fd(fds[1])}, util::Error()};
}

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The child starts with every signal at its default and none blocked, whatever the server changed
// (an ignored SIGPIPE would otherwise be inherited by the tool).
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attr_);
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attr_, &all);
    ::posix_spawnattr_setsigmask(&attr_, &none);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Reads both streams as data arrives, so a child that fills one pipe while we wait on the other
// never stalls.
void Drain(Fd& out, Fd& err, std::string& outText, std::string& errText) {
  pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
  std::string* sinks[2] = {&outText, &errText};
  int open = 2;
  char buffer[64 * 1024];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    return code == 0 ? std::string() : util::Format("exit status %d", static_cast<int32_t>(code));
  }
  if (WIFSIGNALED(status)) {
    const char* name = ::sigdescr_np(WTERMSIG(status));
    return util::Format("signal: %s", name ? name : std::to_string(WTERMSIG(status)));
  }
  return util::Format("exit status %d", static_cast<int32_t>(status));
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The error of a failed start: a missing working folder is named as such, anything else by the program.
util::Error StartError(const std::string& program, const std::string& workDir, int errnum) {
  struct stat st;
  if (!workDir.empty() && ::stat(workDir.c_str(), &st) != 0) return util::PathError("chdir", workDir, errno);
  return util::PathError("fork/exec", program, errnum);
}

std::string FromCallerDir(const std::string& program) {
  if (util::path::IsAbs(program)) return program;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(program, ec);
  return ec ? program : absolute.string();
}

}  // namespace

std::string ToolExecutable(const std::string& dir, const std::string& name) {
  return util::path::Join({dir, name});
}

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir) {
  ProcessRun run;
  auto [out, outErr] = MakePipe();
  auto [err, errErr] = MakePipe();
  if (outErr || errErr) {
    run.startError = outErr ? outErr : errErr;
    return run;
  }

  FileActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), STDERR_FILENO);
  if (!workDir.empty()) ::posix_spawn_file_actions_addchdir_np(actions.get(), workDir.c_str());
  SpawnAttributes attributes;

  const std::string executable = FromCallerDir(program);
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc =
      ::posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  out.write.Reset();
  err.write.Reset();
  if (rc != 0) {
    run.startError = StartError(program, workDir, rc);
    return run;
  }
  Drain(out.read, err.read, run.out, run.err);
  // Closed before waiting, so a child still writing after a failed drain ends instead of blocking.
  out.read.Reset();
  err.read.Reset();
  run.exitText = ExitText(WaitFor(pid));
  return run;
}

}  // namespace img
