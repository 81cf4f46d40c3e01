#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/child_process_posix.h"
#include "util/path.h"

extern char** environ;

// A child is two processes. The first, the supervisor, forks the program into a process group of its own,
// waits for it and ends the way it ended, so the server reads the program's own status. It ends the
// program's group when the server asks (a time limit, a stop) and, for a child that ends with its caller,
// when the server dies, even by SIGKILL: the kernel signals it then. It reaps the program itself, so the
// program is gone, not left a zombie, once the server has the supervisor's status. posix_spawn cannot ask
// for the parent's death signal, hence the fork. Between fork and exec only async-signal-safe calls are
// made: another thread of the server may hold any lock (the allocator's among them) at the moment of the
// fork, so everything the two processes use is prepared before it. The supervisor, which has one thread,
// starts the program with vfork: the program borrows its memory until the exec instead of copying it.
namespace util::child_process {

namespace {

// What the kernel sends the supervisor when the server dies, and what the server sends it to end the
// program's group.
constexpr int kCallerGone = SIGUSR1;
constexpr int kEndProgram = SIGTERM;
// How a child that never became the program exits.
constexpr int kNotStarted = 127;
// The program's descriptors: its three standard streams, then the report pipe, which a successful exec
// closes. Nothing else stays open in the child.
constexpr int kReportFd = 3;
constexpr int kFirstOther = 4;

// Why the program could not be started, as the child writes it into the report pipe.
struct Failure {
  int InWorkDir;  // nonzero when changing into the working folder failed
  int Errnum;
};

// Everything the child's two processes use, prepared before the fork.
struct Plan {
  std::vector<std::string> Paths;  // where the program may be, tried in turn
  std::vector<char*> Argv;
  const char* WorkDir = nullptr;  // null: the server's own
  bool Idle = false;
  bool EndsWithCaller = false;
  pid_t Caller = 0;
  int FdLimit = 0;                    // no descriptor is at or above it
  int Streams[4] = {-1, -1, -1, -1};  // standard input, output and error, and the report pipe
};

// How the child's processes end: with the system call itself. They are copies of the server, and the end of
// a process as the C library or a sanitizer runs it (a leak report, for one) describes the server, not them.
[[noreturn]] void Leave(int status) {
  ::syscall(SYS_exit_group, status);
  __builtin_unreachable();
}

[[noreturn]] void Fail(int reportFd, bool inWorkDir, int errnum) {
  const Failure failure{inWorkDir ? 1 : 0, errnum};
  // Unread only when the server is gone; a lost report still leaves the exit status.
  [[maybe_unused]] const ssize_t written = ::write(reportFd, &failure, sizeof failure);
  Leave(kNotStarted);
}

void SetDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(signal, &action, nullptr);
}

// Moves the program's streams to 0 to 3 and closes everything else the server had open: a socket held
// here would stay open after the server closed it, and another child's pipe would never reach its end.
bool PlaceStreams(const Plan& plan) {
  int moved[4];
  for (int i = 0; i < 4; ++i) {
    moved[i] = ::fcntl(plan.Streams[i], F_DUPFD_CLOEXEC, kFirstOther);
    if (moved[i] < 0) return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (::dup2(moved[i], i) < 0) return false;
  }
  if (::close_range(kFirstOther, ~0U, 0) != 0) {
    for (int fd = kFirstOther; fd < plan.FdLimit; ++fd) ::close(fd);
  }
  return ::fcntl(kReportFd, F_SETFD, FD_CLOEXEC) == 0;
}

// Runs in the supervisor's memory (see Supervise): it writes nothing but its own stack and the calls'
// results. The group is made here, before the exec, so it exists before the supervisor acts on a signal.
[[noreturn]] void BecomeProgram(const Plan& plan, pid_t supervisor) {
  ::setpgid(0, 0);
  // Should the supervisor itself be killed, the program goes too.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != supervisor) Leave(kNotStarted);
  if (plan.WorkDir && ::chdir(plan.WorkDir) != 0) Fail(kReportFd, true, errno);
  if (plan.Idle) {
    // A program left at normal priority works all the same.
    const sched_param idle{};
    ::sched_setscheduler(0, SCHED_IDLE, &idle);
  }
  // Every signal at its default and none blocked, whatever the server changed: an ignored SIGPIPE would
  // otherwise be inherited.
  for (int signal = 1; signal < NSIG; ++signal) SetDefaultAction(signal);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // As a PATH search does: a folder without it or a refusal moves on; a refusal is reported over "missing".
  int failure = ENOENT;
  bool denied = false;
  for (const std::string& path : plan.Paths) {
    ::execve(path.c_str(), plan.Argv.data(), environ);
    failure = errno;
    if (failure == EACCES) {
      denied = true;
    } else if (failure != ENOENT && failure != ENOTDIR) {
      break;
    }
  }
  Fail(kReportFd, false, denied && (failure == ENOENT || failure == ENOTDIR) ? EACCES : failure);
}

// Ends the supervisor as the program ended. Its own core file would only litter the working folder.
[[noreturn]] void EndLike(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    ::prctl(PR_SET_DUMPABLE, 0);
    SetDefaultAction(signal);
    ::kill(::getpid(), signal);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  }
  Leave(WIFEXITED(status) ? WEXITSTATUS(status) : kNotStarted);
}

// Whether the program has ended, leaving it unreaped, so its process group cannot yet be taken by another.
bool ProgramEnded(pid_t program) {
  siginfo_t info{};
  return ::waitid(P_PID, program, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == program;
}

[[noreturn]] void Supervise(const Plan& plan) {
  // Signals are only waited for here: none of the server's handlers may run in this copy of it. A group of
  // its own keeps it clear of signals meant for the server's group.
  sigset_t all;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  ::setpgid(0, 0);
  if (!PlaceStreams(plan)) Fail(plan.Streams[kReportFd], false, errno);
  if (plan.EndsWithCaller) {
    ::prctl(PR_SET_PDEATHSIG, kCallerGone);
    // A server that died before the request was made is never signalled for: its child is adopted.
    if (::getppid() != plan.Caller) Leave(kNotStarted);
  }
  SetDefaultAction(SIGCHLD);  // an ignored SIGCHLD would reap the program unseen
  const pid_t supervisor = ::getpid();
  // This process is held until the program has exec'd or failed to, its only thread waiting meanwhile.
  const pid_t program = ::vfork();
  if (program < 0) Fail(kReportFd, false, errno);
  if (program == 0) BecomeProgram(plan, supervisor);
  for (int fd = 0; fd <= kReportFd; ++fd) ::close(fd);
  sigset_t awaited;
  ::sigemptyset(&awaited);
  ::sigaddset(&awaited, SIGCHLD);
  ::sigaddset(&awaited, kCallerGone);
  ::sigaddset(&awaited, kEndProgram);
  for (;;) {
    const int signal = ::sigwaitinfo(&awaited, nullptr);
    // Anyone may send kCallerGone; only a change of parent means the server is gone.
    if (signal == kEndProgram || (signal == kCallerGone && ::getppid() != plan.Caller)) ::kill(-program, SIGKILL);
    if (ProgramEnded(program)) {
      // Nothing the program started outlives it, when nothing may outlive the server.
      if (plan.EndsWithCaller) ::kill(-program, SIGKILL);
      int status = 0;
      while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
      }
      EndLike(status);
    }
  }
}

struct Pipe {
  Descriptor Read;
  Descriptor Write;
};

// Close-on-exec, so that no other child started meanwhile holds our ends.
std::pair<Pipe, Error> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {Pipe(), Error::New("pipe: " + ErrnoError(errno).Message())};
  return {Pipe{Descriptor(fds[0]), Descriptor(fds[1])}, Error()};
}

std::pair<Descriptor, Error> OpenNull(int flags) {
  Descriptor fd(::open("/dev/null", flags | O_CLOEXEC));
  if (fd.Get() < 0) return {Descriptor(), PathError("open", "/dev/null", errno)};
  return {std::move(fd), Error()};
}

// The child's ends of its streams, and the server's.
struct Streams {
  Descriptor Input;
  Descriptor Output;
  Descriptor Errors;
  Descriptor OutRead;  // not open when the output is discarded
  Descriptor ErrRead;
};

std::pair<Streams, Error> MakeStreams(bool discardOutput) {
  Streams streams;
  auto [input, inputErr] = OpenNull(O_RDONLY);
  if (inputErr) return {Streams(), inputErr};
  streams.Input = std::move(input);
  if (discardOutput) {
    auto [output, outputErr] = OpenNull(O_WRONLY);
    auto [errors, errorsErr] = OpenNull(O_WRONLY);
    if (outputErr || errorsErr) return {Streams(), outputErr ? outputErr : errorsErr};
    streams.Output = std::move(output);
    streams.Errors = std::move(errors);
    return {std::move(streams), Error()};
  }
  auto [out, outErr] = MakePipe();
  auto [err, errErr] = MakePipe();
  if (outErr || errErr) return {Streams(), outErr ? outErr : errErr};
  streams.Output = std::move(out.Write);
  streams.Errors = std::move(err.Write);
  streams.OutRead = std::move(out.Read);
  streams.ErrRead = std::move(err.Read);
  return {std::move(streams), Error()};
}

std::string FromCallerDir(const std::string& program) {
  if (path::IsAbs(program)) return program;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(program, ec);
  return ec ? program : absolute.string();
}

// The places the program may be: a bare name in each folder of PATH (the system's default when unset) with
// SearchPath, else the one path, taken from the server's working folder when relative.
std::vector<std::string> ProgramPaths(const std::string& program, bool searchPath) {
  if (!searchPath || program.find('/') != std::string::npos) return {FromCallerDir(program)};
  const char* variable = std::getenv("PATH");
  const std::string_view folders = variable ? variable : "/bin:/usr/bin";
  std::vector<std::string> paths;
  for (std::size_t begin = 0; begin <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', begin), folders.size());
    const std::string_view folder = folders.substr(begin, end - begin);
    paths.push_back((folder.empty() ? std::string(".") : std::string(folder)) + "/" + program);
    begin = end + 1;
  }
  return paths;
}

int DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return INT_MAX;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
}

// Waits until the program runs (its exec closed the report pipe) or the child reports why it did not.
std::optional<Failure> AwaitExec(const Descriptor& report) {
  Failure failure{};
  ssize_t n;
  while ((n = ::read(report.Get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof failure)) return std::nullopt;
  return failure;
}

}  // namespace

void End(pid_t pid) { ::kill(pid, kEndProgram); }

std::pair<Started, Error> Start(const std::string& program, const std::vector<std::string>& args,
                                const ChildOptions& options) {
  auto [streams, streamsErr] = MakeStreams(options.DiscardOutput);
  if (streamsErr) return {Started(), streamsErr};
  auto [report, reportErr] = MakePipe();
  if (reportErr) return {Started(), reportErr};

  Plan plan;
  plan.Paths = ProgramPaths(program, options.SearchPath);
  plan.Argv.reserve(args.size() + 2);
  plan.Argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) plan.Argv.push_back(const_cast<char*>(arg.c_str()));
  plan.Argv.push_back(nullptr);
  if (!options.WorkDir.empty()) plan.WorkDir = options.WorkDir.c_str();
  plan.Idle = options.IdlePriority;
  plan.EndsWithCaller = options.EndsWithCaller;
  plan.Caller = ::getpid();
  plan.FdLimit = DescriptorLimit();
  plan.Streams[0] = streams.Input.Get();
  plan.Streams[1] = streams.Output.Get();
  plan.Streams[2] = streams.Errors.Get();
  plan.Streams[kReportFd] = report.Write.Get();

  const pid_t pid = ::fork();
  if (pid < 0) return {Started(), PathError("fork/exec", program, errno)};
  if (pid == 0) Supervise(plan);
  // Only the child may hold these now: the report pipe ends when the program runs, the outputs when it ends.
  streams.Input.Reset();
  streams.Output.Reset();
  streams.Errors.Reset();
  report.Write.Reset();
  if (const std::optional<Failure> failure = AwaitExec(report.Read)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (failure->InWorkDir) return {Started(), PathError("chdir", options.WorkDir, failure->Errnum)};
    return {Started(), PathError("fork/exec", program, failure->Errnum)};
  }
  return {Started{pid, std::move(streams.OutRead), std::move(streams.ErrRead)}, Error()};
}

}  // namespace util::child_process
