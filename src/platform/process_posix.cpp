/*
 * Takes stop signals synchronously: they stay blocked and sigwait collects them on a waiting
 * thread, so no handler interrupts other code. Also adjusts the process's SIGPIPE handling and
 * open-file limit.
 */
#include <pthread.h>
#include <unistd.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <cerrno>

#include "platform/process.h"

namespace platform {

uint64_t CurrentProcessID() { return static_cast<uint64_t>(::getpid()); }

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

base::Error RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return base::ErrnoError(errno);
  if (limit.rlim_cur == limit.rlim_max) return {};
  // A soft limit of 1024 under a hard one of 4096 becomes 4096.
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return base::ErrnoError(errno);
  return {};
}

void BlockStopSignals() {
  const sigset_t set = StopSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::string WaitForStopSignal() {
  const sigset_t set = StopSignals();
  int received = 0;
  while (::sigwait(&set, &received) != 0) {
  }
  return ::strsignal(received);
}

// The signal sent to the thread itself is one it waits for, so its wait ends without polling.
StopSignalWatcher::~StopSignalWatcher() {
  // Set before the signal goes out: the woken thread would otherwise pass it to onStop and wait
  // again, and join would hang.
  ending_.store(true);
  ::pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

}  // namespace platform
