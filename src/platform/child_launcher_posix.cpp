#include "platform/child_launcher_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

extern char** environ;

// Every child is started and watched by the launcher: a process forked from the server once. Forking the
// server itself for each child would copy its page tables every time and, while the child runs, every page
// the server writes. The launcher starts each program with vfork into a process group of its own, waits for
// it, and reports its wait status to the server. It ends the program's group when the server asks (a time
// limit, a stop) and, for a child that ends with its caller, when the caller is gone, even killed outright:
// the kernel closes the caller's end of the child's control socket then, and of the launcher's socket when
// the whole server is gone. It reaps the program itself, so the program is gone, not left a zombie, once
// the server has its status.
//
// The launcher is a copy of a server with many threads, any of which may have held a lock (the allocator's
// among them) at the moment of the fork: this file makes only async-signal-safe calls and allocates nothing.
namespace platform {

namespace {

// How a child that never became the program exits.
constexpr int kNotStarted = 127;
// The program's descriptors: its three standard streams, then the report pipe, which a successful exec
// closes. Nothing else stays open in it.
constexpr int kReportFd = 3;
constexpr int kFirstOther = 4;
// Children running at once, at most; a request beyond is refused.
constexpr int kMaxChildren = 256;

// One request, as the launcher read it: views into its receive buffer.
struct Plan {
  const char* WorkDir = nullptr;       // null: the launcher's own
  const char* const* Paths = nullptr;  // where the program may be, tried in turn; null-terminated
  char* const* Argv = nullptr;         // null-terminated
  char* const* Environment = environ;  // null-terminated
  bool Idle = false;
  bool OneThread = false;
  bool EndsWithCaller = false;
  int Fds[SentCount] = {-1, -1, -1, -1, -1, -1};
};

// A program the launcher started and has not yet reaped.
struct Child {
  pid_t Program = 0;  // 0: a free place
  int Control = -1;
  int Status = -1;
  bool EndsWithCaller = false;
  bool Listening = false;  // the control socket may still say something
};

void Report(int reportFd, bool inWorkDir, int errnum) {
  const LaunchFailure failure{inWorkDir ? 1 : 0, errnum};
  // Unread only when the server is gone; a lost report still leaves the exit status.
  [[maybe_unused]] const ssize_t written = ::write(reportFd, &failure, sizeof failure);
}

[[noreturn]] void Fail(int reportFd, bool inWorkDir, int errnum) {
  Report(reportFd, inWorkDir, errnum);
  LeaveProcess(kNotStarted);
}

void SetAction(int signal, sighandler_t action) {
  struct sigaction set {};
  set.sa_handler = action;
  ::sigaction(signal, &set, nullptr);
}

// Closes every descriptor from first on but keep (none when below first).
void CloseAllFrom(int first, int keep, int fdLimit) {
  const auto closeRange = [fdLimit](int from, int to) {  // both included
    if (from > to) return;
    if (::close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0) == 0) return;
    for (int fd = from; fd <= std::min(to, fdLimit - 1); ++fd) ::close(fd);
  };
  if (keep < first) return closeRange(first, INT_MAX);
  closeRange(first, keep - 1);
  closeRange(keep + 1, INT_MAX);
}

// Moves the program's streams and report pipe to 0 to 3 and closes everything else: a socket held here
// would stay open after the server closed it, and another child's pipe would never reach its end.
bool PlaceStreams(const Plan& plan, int fdLimit) {
  int moved[kFirstOther];
  for (int i = 0; i < kFirstOther; ++i) {
    moved[i] = ::fcntl(plan.Fds[i], F_DUPFD_CLOEXEC, kFirstOther);
    if (moved[i] < 0) return false;
  }
  for (int i = 0; i < kFirstOther; ++i) {
    if (::dup2(moved[i], i) < 0) return false;
  }
  CloseAllFrom(kFirstOther, -1, fdLimit);
  return ::fcntl(kReportFd, F_SETFD, FD_CLOEXEC) == 0;
}

// Runs in the launcher's memory (see Launch): it writes nothing but its own stack and the calls' results.
// The group is made here, before the exec, so it exists before the launcher acts on a request.
[[noreturn]] void BecomeProgram(const Plan& plan, pid_t launcher, int fdLimit) {
  ::setpgid(0, 0);
  // Should the launcher itself be killed, the program goes too.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != launcher) LeaveProcess(kNotStarted);
  if (!PlaceStreams(plan, fdLimit)) Fail(plan.Fds[SentReport], false, errno);
  if (plan.WorkDir && ::chdir(plan.WorkDir) != 0) Fail(kReportFd, true, errno);
  if (plan.Idle) {
    // A program left at normal priority works all the same.
    const sched_param idle{};
    ::sched_setscheduler(0, SCHED_IDLE, &idle);
  }
  // Every signal at its default and none blocked, whatever the server changed: an ignored SIGPIPE would
  // otherwise be inherited.
  for (int signal = 1; signal < NSIG; ++signal) SetAction(signal, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // As a PATH search does: a folder without it or a refusal moves on; a refusal is reported over "missing".
  int failure = ENOENT;
  bool denied = false;
  for (const char* const* path = plan.Paths; *path; ++path) {
    ::execve(*path, plan.Argv, plan.Environment);
    failure = errno;
    if (failure == EACCES) {
      denied = true;
    } else if (failure != ENOENT && failure != ENOTDIR) {
      break;
    }
  }
  Fail(kReportFd, false, denied && (failure == ENOENT || failure == ENOTDIR) ? EACCES : failure);
}

// environ without its own OMP_NUM_THREADS and with OMP_NUM_THREADS=1, null-terminated: an OpenMP
// program starts a thread per processor otherwise, and as many such programs side by side spend more
// time waiting for each other's threads than computing.
std::vector<char*> OneThreadEnvironment() {
  static char oneThread[] = "OMP_NUM_THREADS=1";
  std::vector<char*> variables;
  for (char** variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, "OMP_NUM_THREADS=", 16) != 0) variables.push_back(*variable);
  }
  variables.push_back(oneThread);
  variables.push_back(nullptr);
  return variables;
}

// Whether the program has ended, leaving it unreaped, so its process group cannot yet be taken by another.
bool ProgramEnded(pid_t program) {
  siginfo_t info{};
  return ::waitid(P_PID, program, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == program;
}

// Points plan at the strings of a request (see LaunchHead), kept in strings; false when the request does
// not hold what its head says.
bool ReadPlan(char* bytes, std::size_t size, Plan& plan, char** strings) {
  LaunchHead head;
  if (size < sizeof head) return false;
  std::memcpy(&head, bytes, sizeof head);
  // The two lists end in a null pointer each.
  if (head.ArgCount == 0 || std::size_t{head.HasWorkDir} + head.PathCount + head.ArgCount + 2 > kMaxLaunchStrings) {
    return false;
  }
  char* next = bytes + sizeof head;
  char* const end = bytes + size;
  std::size_t at = 0;
  const auto take = [&](uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      char* const nul = static_cast<char*>(std::memchr(next, '\0', static_cast<std::size_t>(end - next)));
      if (!nul) return false;
      strings[at++] = next;
      next = nul + 1;
    }
    return true;
  };
  if (!take(head.HasWorkDir) || !take(head.PathCount)) return false;
  strings[at++] = nullptr;
  if (!take(head.ArgCount)) return false;
  strings[at] = nullptr;
  plan.WorkDir = head.HasWorkDir ? strings[0] : nullptr;
  plan.Paths = strings + head.HasWorkDir;
  plan.Argv = strings + head.HasWorkDir + head.PathCount + 1;
  plan.Idle = head.Idle != 0;
  plan.OneThread = head.OneThread != 0;
  plan.EndsWithCaller = head.EndsWithCaller != 0;
  return true;
}

// Receives one request with its descriptors: the number of bytes, 0 when the server is gone, -1 when the
// socket failed. A request cut short is marked so, to be refused whole.
ssize_t Receive(int socket, char* bytes, int (&fds)[SentCount], int& fdCount, bool& cut) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * SentCount)];
  iovec data{bytes, kMaxLaunchBytes};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  fdCount = 0;
  for (cmsghdr* part = CMSG_FIRSTHDR(&message); n >= 0 && part; part = CMSG_NXTHDR(&message, part)) {
    if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
      if (fdCount < SentCount) {
        fds[fdCount++] = fd;
      } else {
        ::close(fd);
      }
    }
  }
  cut = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  return n;
}

int DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return INT_MAX;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
}

// The launcher's state and its work, in the launcher alone.
class Launcher {
 public:
  Launcher(int socket, int signals, int fdLimit)
      : socket_(socket), signals_(signals), fdLimit_(fdLimit), oneThread_(OneThreadEnvironment()) {}

  [[noreturn]] void Run() {
    for (;;) {
      // The launcher's socket, the ended programs' signal, and each child's control socket in place order.
      pollfd awaited[2 + kMaxChildren];
      int places[kMaxChildren];
      nfds_t count = 0;
      awaited[count++] = {serverGone_ ? -1 : socket_, POLLIN, 0};
      awaited[count++] = {signals_, POLLIN, 0};
      for (int place = 0; place < kMaxChildren; ++place) {
        if (children_[place].Program == 0 || !children_[place].Listening) continue;
        places[count - 2] = place;
        awaited[count++] = {children_[place].Control, POLLIN, 0};
      }
      if (::poll(awaited, count, -1) < 0) continue;  // only EINTR or ENOMEM; both pass
      if (awaited[0].revents != 0) Serve();
      for (nfds_t i = 2; i < count; ++i) {
        if (awaited[i].revents != 0) Listen(children_[places[i - 2]]);
      }
      if (awaited[1].revents != 0) {
        signalfd_siginfo info;
        [[maybe_unused]] const ssize_t read = ::read(signals_, &info, sizeof info);
      }
      ReapEnded();
      if (serverGone_ && running_ == 0) LeaveProcess(0);
    }
  }

 private:
  // Takes one request from the server; the server gone, ends what ends with it.
  void Serve() {
    Plan plan;
    int fdCount = 0;
    bool cut = false;
    const ssize_t n = Receive(socket_, bytes_, plan.Fds, fdCount, cut);
    if (n <= 0) {
      serverGone_ = true;
      for (Child& child : children_) {
        if (child.Program != 0 && child.EndsWithCaller) ::kill(-child.Program, SIGKILL);
      }
      return;
    }
    if (cut || fdCount != SentCount || !ReadPlan(bytes_, static_cast<std::size_t>(n), plan, strings_)) {
      if (fdCount > SentReport) Report(plan.Fds[SentReport], false, EINVAL);
    } else {
      if (plan.OneThread) plan.Environment = oneThread_.data();
      Launch(plan);
    }
    // The program, when started, holds its streams; its control socket and status pipe were kept.
    for (int i = 0; i < fdCount; ++i) {
      if (plan.Fds[i] >= 0) ::close(plan.Fds[i]);
    }
  }

  void Launch(Plan& plan) {
    Child* free = nullptr;
    for (Child& child : children_) {
      if (child.Program == 0) {
        free = &child;
        break;
      }
    }
    if (!free) return Report(plan.Fds[SentReport], false, EAGAIN);
    const pid_t launcher = ::getpid();
    // This process is held until the program has exec'd or failed to.
    const pid_t program = ::vfork();
    if (program == 0) BecomeProgram(plan, launcher, fdLimit_);
    if (program < 0) return Report(plan.Fds[SentReport], false, errno);
    *free = Child{program, plan.Fds[SentControl], plan.Fds[SentStatus], plan.EndsWithCaller, true};
    plan.Fds[SentControl] = plan.Fds[SentStatus] = -1;
    ++running_;
  }

  // One byte on the control socket ends the program; its end means the caller is gone.
  void Listen(Child& child) {
    char request = 0;
    const ssize_t n = ::read(child.Control, &request, 1);
    if (n < 0 && errno == EINTR) return;
    if (n == 1 || child.EndsWithCaller) ::kill(-child.Program, SIGKILL);
    child.Listening = false;
  }

  void ReapEnded() {
    for (Child& child : children_) {
      if (child.Program == 0 || !ProgramEnded(child.Program)) continue;
      // Nothing the program started outlives it, when nothing may outlive the server.
      if (child.EndsWithCaller) ::kill(-child.Program, SIGKILL);
      int status = 0;
      while (::waitpid(child.Program, &status, 0) < 0 && errno == EINTR) {
      }
      // The caller may be gone: a refused write changes nothing, all signals being blocked.
      [[maybe_unused]] const ssize_t written = ::write(child.Status, &status, sizeof status);
      ::close(child.Status);
      ::close(child.Control);
      child = Child();
      --running_;
    }
  }

  const int socket_;
  const int signals_;
  const int fdLimit_;
  // The launcher's environment with OMP_NUM_THREADS=1 in it, for the programs asked to use one thread.
  std::vector<char*> oneThread_;
  bool serverGone_ = false;
  int running_ = 0;
  Child children_[kMaxChildren];
  char bytes_[kMaxLaunchBytes];
  char* strings_[kMaxLaunchStrings];
};

}  // namespace

void LeaveProcess(int status) {
  ::syscall(SYS_exit_group, status);
  __builtin_unreachable();
}

void RunLauncher(int socket) {
  // Alone with its socket: no signal of the server's (a Ctrl-C in its terminal among them) ends it, ended
  // programs are read from a descriptor, and it holds none of the server's descriptors.
  sigset_t all;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  SetAction(SIGCHLD, SIG_DFL);  // an ignored SIGCHLD would reap the programs unseen
  const int fdLimit = DescriptorLimit();
  if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::dup2(null, fd);
  }
  CloseAllFrom(STDERR_FILENO + 1, socket, fdLimit);
  sigset_t programEnded;
  ::sigemptyset(&programEnded);
  ::sigaddset(&programEnded, SIGCHLD);
  const int signals = ::signalfd(-1, &programEnded, SFD_CLOEXEC);
  if (signals < 0) LeaveProcess(1);
  // Its state is large, and the stack it runs on is some server thread's.
  static Launcher launcher(socket, signals, fdLimit);
  launcher.Run();
}

}  // namespace platform
