#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "util/child_process.h"
#include "util/format.h"
#include "util/path.h"

extern char** environ;

namespace util {

namespace {

// A file descriptor closed when the object goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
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
std::pair<Pipe, Error> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return {Pipe(), Error::New("pipe: " + ErrnoError(errno).message())};
  return {Pipe{Fd(fds[0]), Fd(fds[1])}, Error()};
}

// A posix_spawn set-up call's failure, as in "posix_spawnattr_setflags: Invalid argument".
Error SetupError(const char* call, int rc) {
  return Error::New(std::string(call) + ": " + ErrnoError(rc).message());
}

// The child's file set-up: standard input from /dev/null, both outputs into our pipes, its working folder.
// The first failing call is kept and reported before anything is started.
class FileActions {
 public:
  FileActions() {
    const int rc = ::posix_spawn_file_actions_init(&actions_);
    initialised_ = rc == 0;
    check("posix_spawn_file_actions_init", rc);
  }
  ~FileActions() {
    if (initialised_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  void Open(int fd, const char* path, int flags) {
    if (error_) return;
    check("posix_spawn_file_actions_addopen", ::posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0));
  }
  void Dup2(int from, int to) {
    if (!error_) check("posix_spawn_file_actions_adddup2", ::posix_spawn_file_actions_adddup2(&actions_, from, to));
  }
  void Chdir(const std::string& dir) {
    if (error_) return;
    check("posix_spawn_file_actions_addchdir_np", ::posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str()));
  }
  const Error& error() const { return error_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  void check(const char* call, int rc) {
    if (rc != 0) error_ = SetupError(call, rc);
  }
  posix_spawn_file_actions_t actions_;
  bool initialised_ = false;
  Error error_;
};

// The child starts with every signal at its default and none blocked, whatever the server changed (an
// ignored SIGPIPE would otherwise be inherited by the tool), in a process group of its own, so it can be
// ended with everything it starts.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    const int rc = ::posix_spawnattr_init(&attr_);
    if (rc != 0) {
      error_ = SetupError("posix_spawnattr_init", rc);
      return;
    }
    initialised_ = true;
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    check("posix_spawnattr_setsigdefault", ::posix_spawnattr_setsigdefault(&attr_, &all)) &&
        check("posix_spawnattr_setsigmask", ::posix_spawnattr_setsigmask(&attr_, &none)) &&
        check("posix_spawnattr_setpgroup", ::posix_spawnattr_setpgroup(&attr_, 0)) &&
        check("posix_spawnattr_setflags", ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF |
                                                                                 POSIX_SPAWN_SETSIGMASK |
                                                                                 POSIX_SPAWN_SETPGROUP));
  }
  ~SpawnAttributes() {
    if (initialised_) ::posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const Error& error() const { return error_; }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  bool check(const char* call, int rc) {
    if (rc != 0) error_ = SetupError(call, rc);
    return rc == 0;
  }
  posix_spawnattr_t attr_;
  bool initialised_ = false;
  Error error_;
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll: -1 without one, at least 1 while it has not passed.
int PollTimeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Reads both streams as data arrives, so a child that fills one pipe while we wait on the other never
// stalls, until both are closed; false when the deadline passed first.
bool Drain(Fd& out, Fd& err, std::string& outText, std::string& errText,
           const std::optional<Clock::time_point>& deadline) {
  pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
  std::string* sinks[2] = {&outText, &errText};
  int open = 2;
  char buffer[64 * 1024];
  while (open > 0) {
    const int ready = ::poll(fds, 2, PollTimeout(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (ready == 0) return false;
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
  return true;
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    return code == 0 ? std::string() : Format("exit status %d", static_cast<int32_t>(code));
  }
  if (WIFSIGNALED(status)) {
    const char* name = ::sigdescr_np(WTERMSIG(status));
    return Format("signal: %s", name ? name : std::to_string(WTERMSIG(status)));
  }
  return Format("exit status %d", static_cast<int32_t>(status));
}

// Moves the child to the idle scheduling class, so it only takes processor time that nothing else wants
// (posix_spawn cannot start it there). A child that stays at normal priority compresses all the same.
void RunWhenIdle(pid_t pid) {
  sched_param idle{};
  (void)::sched_setscheduler(pid, SCHED_IDLE, &idle);
}

// Ends the child's whole process group. Only called while the child is not yet reaped, so its
// identifier cannot have been handed to another process.
void EndGroup(pid_t pid) { ::kill(-pid, SIGKILL); }

// The child's exit status. With a deadline, a child still running when it passes is ended first; false
// is returned then.
std::pair<int, bool> WaitFor(pid_t pid, const std::optional<Clock::time_point>& deadline) {
  bool inTime = true;
  if (deadline) {
    Fd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (exited.get() >= 0) {
      pollfd fd{exited.get(), POLLIN, 0};
      int ready;
      while ((ready = ::poll(&fd, 1, PollTimeout(deadline))) < 0 && errno == EINTR) {
      }
      if (ready == 0) {
        EndGroup(pid);
        inTime = false;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {status, inTime};
}

// The error of a failed start: a missing working folder is named as such, anything else by the program.
Error StartError(const std::string& program, const std::string& workDir, int errnum) {
  struct stat st;
  if (!workDir.empty() && ::stat(workDir.c_str(), &st) != 0) return PathError("chdir", workDir, errno);
  return PathError("fork/exec", program, errnum);
}

std::string FromCallerDir(const std::string& program) {
  if (path::IsAbs(program)) return program;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(program, ec);
  return ec ? program : absolute.string();
}

// A started child and the read ends of its two output streams.
struct Started {
  pid_t pid = 0;
  Fd out;
  Fd err;
};

std::pair<Started, Error> Start(const std::string& program, const std::vector<std::string>& args,
                                const ChildOptions& options) {
  Pipe out;
  Pipe err;
  FileActions actions;
  actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
  if (options.discardOutput) {
    actions.Open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    actions.Open(STDERR_FILENO, "/dev/null", O_WRONLY);
  } else {
    auto [outPipe, outErr] = MakePipe();
    auto [errPipe, errErr] = MakePipe();
    if (outErr || errErr) return {Started(), outErr ? outErr : errErr};
    out = std::move(outPipe);
    err = std::move(errPipe);
    actions.Dup2(out.write.get(), STDOUT_FILENO);
    actions.Dup2(err.write.get(), STDERR_FILENO);
  }
  if (!options.workDir.empty()) actions.Chdir(options.workDir);
  SpawnAttributes attributes;
  if (actions.error() || attributes.error()) return {Started(), actions.error() ? actions.error() : attributes.error()};

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Started started;
  const int rc =
      options.searchPath
          ? ::posix_spawnp(&started.pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ)
          : ::posix_spawn(&started.pid, FromCallerDir(program).c_str(), actions.get(), attributes.get(), argv.data(),
                          environ);
  if (rc != 0) return {Started(), StartError(program, options.workDir, rc)};
  started.out = std::move(out.read);
  started.err = std::move(err.read);
  return {std::move(started), Error()};
}

// Reads the child's output until it is done or its limits end it, and reaps it.
void Collect(Started& child, const RunLimits& limits, ProcessRun& run) {
  std::optional<Clock::time_point> deadline;
  if (limits.timeout.count() > 0) deadline = Clock::now() + limits.timeout;
  std::atomic<bool> stopped{false};
  int status = 0;
  {
    // Registered only while the child is unreaped; the destructor waits for a callback under way.
    std::stop_callback onStop(limits.stop, [&stopped, pid = child.pid] {
      stopped = true;
      EndGroup(pid);
    });
    if (child.out.get() >= 0 && !Drain(child.out, child.err, run.out, run.err, deadline)) {
      EndGroup(child.pid);
      run.timedOut = true;
    }
    // Closed before waiting, so a child still writing after a failed drain ends instead of blocking.
    child.out.Reset();
    child.err.Reset();
    auto [exitStatus, inTime] = WaitFor(child.pid, run.timedOut ? std::nullopt : deadline);
    status = exitStatus;
    if (!inTime) run.timedOut = true;
  }
  run.stopped = stopped;
  run.exitText = ExitText(status);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options) {
  ProcessRun run;
  if (options.limits.stop.stop_requested()) {
    run.stopped = true;
    run.startError = Error::New("stopped");
    return run;
  }
  auto [child, err] = Start(program, args, options);
  if (err) {
    run.startError = err;
    return run;
  }
  if (options.idlePriority) RunWhenIdle(child.pid);
  Collect(child, options.limits, run);
  return run;
}

}  // namespace util
