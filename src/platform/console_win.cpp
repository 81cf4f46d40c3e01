#include <mutex>
#include <string>

#include "platform/console.h"
#include "platform/descriptor.h"
#include "platform/win32.h"

namespace platform {

namespace {

std::mutex stdoutMu;
std::mutex stderrMu;

// A console shows UTF-8 and colour sequences only when told to; done once, before the first line.
bool PrepareConsole(HANDLE stream) {
  DWORD mode = 0;
  if (!::GetConsoleMode(stream, &mode)) return false;
  ::SetConsoleOutputCP(CP_UTF8);
  return ::SetConsoleMode(stream, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// A Cygwin or MSYS shell's terminal reaches its programs as a named pipe of a known name; it shows
// colour sequences as a terminal does.
bool IsShellTerminal(HANDLE stream) {
  if (::GetFileType(stream) != FILE_TYPE_PIPE) return false;
  alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
  if (!::GetFileInformationByHandleEx(stream, FileNameInfo, buffer, sizeof buffer)) return false;
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
  const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
  const bool shell = name.starts_with(L"\\cygwin-") || name.starts_with(L"\\msys-");
  return shell && name.find(L"-pty") != std::wstring_view::npos;
}

struct Streams {
  HANDLE Out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE Err = ::GetStdHandle(STD_ERROR_HANDLE);
  bool OutIsTerminal = PrepareConsole(Out) || IsShellTerminal(Out);
  bool ErrIsTerminal = PrepareConsole(Err) || IsShellTerminal(Err);
};

const Streams& Standard() {
  static const Streams streams;
  return streams;
}

void WriteWhole(HANDLE stream, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return;
    text.remove_prefix(written);
  }
}

}  // namespace

// Nowhere to tell of a failure to write.
void WriteStdout(std::string_view text) {
  const Streams& streams = Standard();
  std::scoped_lock lock(stdoutMu);
  WriteWhole(streams.Out, text);
}
void WriteStderr(std::string_view text) {
  const Streams& streams = Standard();
  std::scoped_lock lock(stderrMu);
  WriteWhole(streams.Err, text);
}
bool StdinIsConsole() {
  DWORD mode = 0;
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  return ::GetConsoleMode(in, &mode) != 0 || IsShellTerminal(in);
}
bool StdoutIsConsole() { return Standard().OutIsTerminal; }
bool StderrIsConsole() { return Standard().ErrIsTerminal; }

}  // namespace platform
