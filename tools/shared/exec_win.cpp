// Windows cannot replace a process with another: the hand-over starts the program with this process's
// output streams and waits for it. The program stays in this process's Job Object (zorv's, when zorv
// started the tool), so a time limit or a stop ends both.
#include <atomic>

#include "base/path.h"
#include "platform/environment.h"
#include "platform/win32.h"
#include "shared/exec.h"

namespace tools {

namespace {

// Writes all of bytes into the pipe, then closes it, so that the reader sees its end. A program that stops
// reading early ends the writing; its exit status says how it went.
void Feed(platform::Handle pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!::WriteFile(pipe.Get(), bytes.data(), chunk, &written, nullptr)) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace

std::pair<MemoryFile, base::Error> MemoryFile::Create(const std::string& name, std::string_view bytes) {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0) return {MemoryFile(platform::Descriptor(), ""), platform::SystemError(::GetLastError())};
  const std::string path = base::JoinPath(
      {platform::Narrow(std::wstring_view(temp, length)),
       "zorv-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" + name});
  // A name of this process's own, made anew: nothing that stood there is written through.
  platform::Handle file(::CreateFileW(platform::SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (!file.Valid())
    return {MemoryFile(platform::Descriptor(), ""), platform::SystemPathError("open", path, ::GetLastError())};
  DWORD written = 0;
  const bool whole = ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  const DWORD code = ::GetLastError();
  file.Reset();
  // From here on the object owns the file, and removes it when it goes.
  MemoryFile memory(platform::Descriptor(), path);
  if (!whole) return {MemoryFile(platform::Descriptor(), ""), platform::SystemPathError("write", path, code)};
  return {std::move(memory), base::Error()};
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, "")) {}

MemoryFile::~MemoryFile() {
  if (!path_.empty()) ::DeleteFileW(platform::SystemPath(path_).c_str());
}

std::string DebianProgram(std::string_view name) {
  return base::JoinPath({base::DirName(platform::ExecutablePath()), "debian", std::string(name) + ".exe"});
}

std::pair<int, base::Error> HandOver(const std::string& program, const std::vector<std::string>& args,
                                     const std::optional<std::string_view>& input) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  platform::Handle reading, writing;
  if (input) {
    // Only the program's end is inheritable.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) return {1, platform::SystemError(::GetLastError())};
    reading = platform::Handle(read);
    writing = platform::Handle(write);
    ::SetHandleInformation(writing.Get(), HANDLE_FLAG_INHERIT, 0);
    startup.hStdInput = reading.Get();
  }
  std::wstring line = platform::CommandLine(platform::Wide(program), args);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(platform::SystemPath(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return {1, platform::SystemPathError("exec", program, ::GetLastError())};
  }
  platform::Handle process(info.hProcess);
  platform::Handle thread(info.hThread);
  reading.Reset();
  if (input) Feed(std::move(writing), *input);
  DWORD status = 1;
  if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(process.Get(), &status)) {
    return {1, platform::SystemPathError("wait", program, ::GetLastError())};
  }
  return {static_cast<int>(status), base::Error()};
}

}  // namespace tools
