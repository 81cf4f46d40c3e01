/*
 * Opens a URL by running xdg-open and waiting for it to end. OpenInBrowser prepares the child's
 * streams and signals, spawns it, reaps it through WaitFor, and turns a failed start, a signal or
 * a non-zero exit status into an Error.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "util/desktop.h"
#include "util/format.h"

extern char** environ;

namespace util {

namespace {

constexpr const char* kOpener = "xdg-open";

// xdg-open's documented exit statuses.
std::string ExitMeaning(int code) {
  switch (code) {
    case 1: return "bad command line";
    case 2: return "no such file";
    case 3: return "no program found to open it with";
    case 4: return "the browser failed to open it";
  }
  return "failed";
}

// Blocks until the child ends and reaps it, so no zombie is left; a wait interrupted by a signal
// handler is taken up again.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

Error OpenInBrowser(const std::string& url) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // The opener gets none of the server's standard streams, so its output cannot mix with the
  // server's.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  // The browser it may start must not inherit the server's ignored SIGPIPE.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The URL is passed as a single argument, with no shell command line to quote it for.
  char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, kOpener, &actions, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno.
  if (rc != 0) return PathError("exec", kOpener, rc);
  const int status = WaitFor(pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Error();
  if (!WIFEXITED(status)) return Error::New(Format("%s: ended by signal %d", kOpener, WTERMSIG(status)));
  const int code = WEXITSTATUS(status);
  return Error::New(Format("%s: exit status %d (%s)", kOpener, code, ExitMeaning(code)));
}

}  // namespace util
