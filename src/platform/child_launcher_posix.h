#pragma once

#include <cstddef>
#include <cstdint>

// What the server and its child launcher say to each other (child_launcher_posix.cpp runs the launcher,
// child_process_start_posix.cpp asks it for children).
namespace platform {

// The descriptors that come with a request, in this order: the program's standard input, output and
// error; the report pipe, which the program's exec closes or through which a LaunchFailure comes; the child's
// end of its control socket, on which one byte means "end the program" and the end of the stream means
// "the caller is gone"; the status pipe, on which the program's wait status comes when it has ended.
enum SentFd { SentIn, SentOut, SentErr, SentReport, SentControl, SentStatus, SentCount };

// A request is this head, then NUL-terminated strings: the working folder when HasWorkDir, the PathCount
// places the program may be, and its ArgCount arguments, the first being its name.
struct LaunchHead {
  uint32_t PathCount = 0;
  uint32_t ArgCount = 0;
  uint8_t HasWorkDir = 0;
  uint8_t Idle = 0;
  uint8_t OneThread = 0;
  uint8_t EndsWithCaller = 0;
};
// A request at most this long, with at most this many strings, is taken.
constexpr std::size_t kMaxLaunchBytes = 64 << 10;
constexpr std::size_t kMaxLaunchStrings = 1024;

// Why the program could not be started, as it comes through the report pipe.
struct LaunchFailure {
  int InWorkDir;  // nonzero when changing into the working folder failed
  int Errnum;
};

// Becomes the launcher: starts and watches a child for each request that comes on socket, until the
// socket's other end is closed everywhere and the children that may outlive their caller have ended; then
// the process ends. Only for a process just forked.
[[noreturn]] void RunLauncher(int socket);

// Ends this process with the exit system call itself, without the C library's or a sanitizer's
// end-of-process work: it is a copy of the server, and that work describes the server.
[[noreturn]] void LeaveProcess(int status);

}  // namespace platform
