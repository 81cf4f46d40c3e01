#include <atomic>
#include <cstdio>

#include "platform/process.h"
#include "platform/win32.h"

namespace platform {

uint64_t CurrentProcessID() { return ::GetCurrentProcessId(); }

namespace {

// The console's stop requests: Ctrl-C, Ctrl-Break, closing its window, the user logging off and the
// system shutting down. The handler runs on a thread of the system's.
HANDLE stopEvent = nullptr;
std::atomic<DWORD> stopKind{CTRL_C_EVENT};

BOOL WINAPI OnConsoleControl(DWORD kind) {
  stopKind = kind;
  ::SetEvent(stopEvent);
  // For these the process ends as soon as the handler returns: it waits here while the server stops,
  // and the server's own exit ends it.
  if (kind == CTRL_CLOSE_EVENT || kind == CTRL_LOGOFF_EVENT || kind == CTRL_SHUTDOWN_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

std::string NameOf(DWORD kind) {
  switch (kind) {
    case CTRL_C_EVENT: return "Interrupt";
    case CTRL_BREAK_EVENT: return "Break";
    case CTRL_CLOSE_EVENT: return "Console closed";
    default: return "Terminated";
  }
}

}  // namespace

// A peer that left makes a socket call fail; nothing ends the process for it here.
void IgnoreBrokenPipe() {}

// Kernel handles have no such limit; the C runtime's streams (the image decoders') have a low one.
base::Error RaiseOpenFileLimit() {
  if (::_setmaxstdio(2048) == -1) return base::Error::New("the C runtime keeps its limit of open streams");
  return {};
}

// Auto-reset: each request wakes one waiter once.
void BlockStopSignals() {
  stopEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

std::string WaitForStopSignal() {
  ::WaitForSingleObject(stopEvent, INFINITE);
  return NameOf(stopKind);
}

// The thread's wait ends as a stop request's would; it sees that it is ending.
StopSignalWatcher::~StopSignalWatcher() {
  ending_.store(true);
  ::SetEvent(stopEvent);
  thread_.join();
}

}  // namespace platform
