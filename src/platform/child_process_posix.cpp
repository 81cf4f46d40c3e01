#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/child_process.h"
#include "platform/child_process_posix.h"
#include "platform/run_child.h"
#include "base/format.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll: -1 without one, at least 1 while it has not passed.
int PollTimeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Reads both streams as data arrives, so a child that fills one pipe while we wait on the other never
// stalls, until both are closed; false when the deadline passed first.
bool Drain(Descriptor& out, Descriptor& err, std::string& outText, std::string& errText,
           const std::optional<Clock::time_point>& deadline) {
  pollfd fds[2] = {{out.Get(), POLLIN, 0}, {err.Get(), POLLIN, 0}};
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
    return code == 0 ? std::string() : base::Format("exit status %d", static_cast<int32_t>(code));
  }
  if (WIFSIGNALED(status)) {
    const char* name = ::sigdescr_np(WTERMSIG(status));
    return base::Format("signal: %s", name ? name : std::to_string(WTERMSIG(status)));
  }
  return base::Format("exit status %d", static_cast<int32_t>(status));
}

// The program's wait status, as the launcher reports it. With a deadline, a program still running when
// it passes is ended first; false is returned then.
std::pair<int, bool> WaitFor(const StartedChild& child, const std::optional<Clock::time_point>& deadline) {
  bool inTime = true;
  if (deadline) {
    pollfd fd{child.Status.Get(), POLLIN, 0};
    int ready;
    while ((ready = ::poll(&fd, 1, PollTimeout(deadline))) < 0 && errno == EINTR) {
    }
    if (ready == 0) {
      EndChild(child);
      inTime = false;
    }
  }
  int status = 0;
  ssize_t n;
  while ((n = ::read(child.Status.Get(), &status, sizeof status)) < 0 && errno == EINTR) {
  }
  // A launcher that ended without a word was killed, and the program with it.
  if (n != static_cast<ssize_t>(sizeof status)) status = SIGKILL;
  return {status, inTime};
}

// Reads the child's output until it is done or its limits end it, and reaps it.
void Collect(StartedChild& child, const RunLimits& limits, ProcessRun& run) {
  std::optional<Clock::time_point> deadline;
  if (limits.Timeout.count() > 0) deadline = Clock::now() + limits.Timeout;
  std::atomic<bool> stopped{false};
  int status = 0;
  {
    // Registered only while the child's descriptors are open; the destructor waits for a callback under way.
    std::stop_callback onStop(limits.Stop, [&stopped, &child] {
      stopped = true;
      EndChild(child);
    });
    if (child.Out.Get() >= 0 && !Drain(child.Out, child.Err, run.Out, run.Err, deadline)) {
      EndChild(child);
      run.TimedOut = true;
    }
    // Closed before waiting, so a child still writing after a failed drain ends instead of blocking.
    child.Out.Reset();
    child.Err.Reset();
    auto [exitStatus, inTime] = WaitFor(child, run.TimedOut ? std::nullopt : deadline);
    status = exitStatus;
    if (!inTime) run.TimedOut = true;
  }
  run.Stopped = stopped;
  run.ExitText = ExitText(status);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void RunChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options,
              ProcessRun& run) {
  auto [child, err] = StartChild(program, args, options);
  if (err) {
    run.StartError = err;
    return;
  }
  Collect(child, options.Limits, run);
}

}  // namespace platform
