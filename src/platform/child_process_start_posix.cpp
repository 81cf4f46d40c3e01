#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/child_launcher_posix.h"
#include "platform/child_process_posix.h"
#include "base/path.h"

// The server's side of starting a child: it makes the child's pipes and control socket, hands them with
// the command line to the launcher (child_launcher_posix.cpp), and waits until the program runs.
namespace platform {

namespace {

struct Pipe {
  Descriptor Read;
  Descriptor Write;
};

// Close-on-exec, so that no other child started meanwhile holds our ends.
std::pair<Pipe, base::Error> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {Pipe(), base::Error::New("pipe: " + base::ErrnoError(errno).Message())};
  return {Pipe{Descriptor(fds[0]), Descriptor(fds[1])}, base::Error()};
}

// The two ends of a socket pair: the server's, and the one it hands over.
struct Ends {
  Descriptor Ours;
  Descriptor Theirs;
};

std::pair<Ends, base::Error> MakeSocketPair(int type) {
  int fds[2];
  if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fds) != 0) {
    return {Ends(), base::Error::New("socketpair: " + base::ErrnoError(errno).Message())};
  }
  return {Ends{Descriptor(fds[0]), Descriptor(fds[1])}, base::Error()};
}

std::pair<Descriptor, base::Error> OpenNull(int flags) {
  Descriptor fd(::open("/dev/null", flags | O_CLOEXEC));
  if (fd.Get() < 0) return {Descriptor(), base::PathError("open", "/dev/null", errno)};
  return {std::move(fd), base::Error()};
}

// The child's ends of its streams, and the server's.
struct Streams {
  Descriptor Input;
  Descriptor Output;
  Descriptor Errors;
  Descriptor OutRead;  // not open when the output is discarded
  Descriptor ErrRead;
};

std::pair<Streams, base::Error> MakeStreams(bool discardOutput) {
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
    return {std::move(streams), base::Error()};
  }
  auto [out, outErr] = MakePipe();
  auto [err, errErr] = MakePipe();
  if (outErr || errErr) return {Streams(), outErr ? outErr : errErr};
  streams.Output = std::move(out.Write);
  streams.Errors = std::move(err.Write);
  streams.OutRead = std::move(out.Read);
  streams.ErrRead = std::move(err.Read);
  return {std::move(streams), base::Error()};
}

std::string FromCallerDir(const std::string& program) {
  if (base::IsAbsolutePath(program)) return program;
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

// Where the program runs, made whole: the launcher does not follow the caller's changes of folder. The
// caller's own folder unless another is asked for; a relative one is taken from the caller's.
std::string WorkFolder(const std::string& asked) {
  std::error_code ec;
  const std::filesystem::path folder =
      asked.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(asked, ec);
  return ec ? asked : folder.string();
}

// The launcher's request for a child (see LaunchHead), or "" when it would be too long to take.
std::string LaunchRequest(const std::string& program, const std::vector<std::string>& args,
                          const ChildOptions& options) {
  const std::vector<std::string> paths = ProgramPaths(program, options.SearchPath);
  const std::string workDir = WorkFolder(options.WorkDir);
  LaunchHead head;
  head.PathCount = static_cast<uint32_t>(paths.size());
  head.ArgCount = static_cast<uint32_t>(args.size() + 1);
  head.HasWorkDir = workDir.empty() ? 0 : 1;
  head.Idle = options.IdlePriority ? 1 : 0;
  head.OneThread = options.OneThread ? 1 : 0;
  head.EndsWithCaller = options.EndsWithCaller ? 1 : 0;
  if (std::size_t{head.HasWorkDir} + head.PathCount + head.ArgCount + 2 > kMaxLaunchStrings) return "";
  std::string request(reinterpret_cast<const char*>(&head), sizeof head);
  const auto add = [&request](const std::string& text) {
    request += text;
    request += '\0';
  };
  if (head.HasWorkDir) add(workDir);
  for (const std::string& path : paths) add(path);
  add(program);
  for (const std::string& arg : args) add(arg);
  return request.size() <= kMaxLaunchBytes ? request : "";
}

// The way to the launcher, which is forked on first use and shared by every thread (and by copies of this
// process forked later, which keep its socket). It is forked twice over, so that it is never this
// process's child and nobody here has to reap it.
class LauncherLink {
 public:
  static LauncherLink& Get() {
    static LauncherLink link;
    return link;
  }
  // Sends one request with its descriptors (SentCount of them, in SentFd order).
  base::Error Send(const std::string& request, const int (&fds)[SentCount]) const {
    if (startErr_) return startErr_;
    iovec data{const_cast<char*>(request.data()), request.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* part = CMSG_FIRSTHDR(&message);
    part->cmsg_level = SOL_SOCKET;
    part->cmsg_type = SCM_RIGHTS;
    part->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(part), fds, sizeof fds);
    ssize_t n;
    while ((n = ::sendmsg(socket_.Get(), &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (n < 0) return base::Error::New("child launcher: " + base::ErrnoError(errno).Message());
    return base::Error();
  }

 private:
  LauncherLink() {
    auto [ends, err] = MakeSocketPair(SOCK_SEQPACKET);
    if (err) {
      startErr_ = err;
      return;
    }
    const pid_t first = ::fork();
    if (first < 0) {
      startErr_ = base::Error::New("child launcher: fork: " + base::ErrnoError(errno).Message());
      return;
    }
    if (first == 0) {
      if (::fork() == 0) RunLauncher(ends.Theirs.Get());
      LeaveProcess(0);
    }
    while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
    }
    socket_ = std::move(ends.Ours);
  }

  Descriptor socket_;
  base::Error startErr_;
};

// Waits until the program runs (its exec closed the report pipe) or the child reports why it did not.
std::optional<LaunchFailure> AwaitExec(const Descriptor& report) {
  LaunchFailure failure{};
  ssize_t n;
  while ((n = ::read(report.Get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof failure)) return std::nullopt;
  return failure;
}

}  // namespace

void EndChild(const StartedChild& child) {
  const char request = 'x';
  // Refused only when the launcher let go of the child, which has ended then.
  [[maybe_unused]] const ssize_t sent = ::send(child.Control.Get(), &request, 1, MSG_NOSIGNAL);
}

std::pair<StartedChild, base::Error> StartChild(const std::string& program, const std::vector<std::string>& args,
                                                const ChildOptions& options) {
  const std::string request = LaunchRequest(program, args, options);
  if (request.empty()) return {StartedChild(), base::PathError("fork/exec", program, E2BIG)};
  auto [streams, streamsErr] = MakeStreams(options.DiscardOutput);
  if (streamsErr) return {StartedChild(), streamsErr};
  auto [report, reportErr] = MakePipe();
  if (reportErr) return {StartedChild(), reportErr};
  auto [status, statusErr] = MakePipe();
  if (statusErr) return {StartedChild(), statusErr};
  auto [control, controlErr] = MakeSocketPair(SOCK_STREAM);
  if (controlErr) return {StartedChild(), controlErr};

  const int fds[SentCount] = {streams.Input.Get(), streams.Output.Get(), streams.Errors.Get(),
                              report.Write.Get(),  control.Theirs.Get(), status.Write.Get()};
  if (base::Error err = LauncherLink::Get().Send(request, fds)) return {StartedChild(), err};
  // Only the child may hold these now: the report pipe ends when the program runs, the outputs when it ends.
  streams.Input.Reset();
  streams.Output.Reset();
  streams.Errors.Reset();
  report.Write.Reset();
  control.Theirs.Reset();
  status.Write.Reset();
  if (const std::optional<LaunchFailure> failure = AwaitExec(report.Read)) {
    if (failure->InWorkDir) {
      return {StartedChild(),
              base::PathError("chdir", options.WorkDir.empty() ? WorkFolder("") : options.WorkDir, failure->Errnum)};
    }
    return {StartedChild(), base::PathError("fork/exec", program, failure->Errnum)};
  }
  return {StartedChild{std::move(control.Ours), std::move(status.Read), std::move(streams.OutRead),
                       std::move(streams.ErrRead)},
          base::Error()};
}

}  // namespace platform
