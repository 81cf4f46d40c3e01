// A child is the program in a Job Object of its own, so that a time limit, a stop and the server's death
// (the job is closed with the server's last handle) end it together with every process it started. Its
// two output streams are named pipes read with overlapped I/O, so one thread waits on both streams, the
// time limit and a stop at once.
#include <algorithm>
#include <atomic>
#include <cwchar>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/run_child.h"
#include "platform/win32.h"
#include "base/path.h"

namespace platform {

namespace {

// This process's environment block without its own OMP_NUM_THREADS and with OMP_NUM_THREADS=1: an OpenMP
// program starts a thread per processor otherwise, and as many such programs side by side spend more
// time waiting for each other's threads than computing. Empty when the block cannot be had.
std::wstring OneThreadEnvironment() {
  LPWCH strings = ::GetEnvironmentStringsW();
  if (!strings) return {};
  std::wstring block;
  for (const wchar_t* variable = strings; *variable; variable += std::wcslen(variable) + 1) {
    if (::_wcsnicmp(variable, L"OMP_NUM_THREADS=", 16) != 0) block.append(variable).push_back(L'\0');
  }
  ::FreeEnvironmentStringsW(strings);
  block.append(L"OMP_NUM_THREADS=1").push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

using Clock = std::chrono::steady_clock;

// Inheritable handles exist only while this is held, so a child started by another thread never takes
// this child's ends of its pipes (its reader would then wait for that other child to end).
std::mutex inheritMu;

// The program's file: a name without an extension is an ".exe", as the system's own search has it; with
// searchPath a bare name is looked up in PATH.
std::pair<std::wstring, base::Error> ProgramFile(const std::string& program, bool searchPath) {
  std::string file = program;
  if (base::BaseName(file).find('.') == std::string::npos) file += ".exe";
  if (!searchPath || base::BaseName(file) != file) return {SystemPath(file), base::Error()};
  wchar_t found[MAX_PATH];
  if (::SearchPathW(nullptr, Wide(file).c_str(), nullptr, MAX_PATH, found, nullptr) == 0) {
    return {std::wstring(), SystemPathError("exec", program, ::GetLastError())};
  }
  return {found, base::Error()};
}

// The server's end of an output stream, read with overlapped I/O, and the child's end, inheritable.
struct OutputPipe {
  Handle Read;
  Handle Write;
};

std::pair<OutputPipe, base::Error> MakeOutputPipe() {
  static std::atomic<uint64_t> counter{0};
  const std::wstring name =
      L"\\\\.\\pipe\\zorv-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter.fetch_add(1));
  OutputPipe pipe;
  pipe.Read = Handle(
      ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr));
  if (!pipe.Read.Valid()) return {OutputPipe(), SystemError(::GetLastError())};
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  pipe.Write = Handle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!pipe.Write.Valid()) return {OutputPipe(), SystemError(::GetLastError())};
  return {std::move(pipe), base::Error()};
}

Handle OpenNull(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return Handle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

// A started child: its process, its job, and the server's ends of its output streams (none when discarded).
struct Child {
  Handle Process;
  Handle Job;
  Handle Out;
  Handle Err;
};

Handle MakeJob(bool endsWithCaller) {
  Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.Valid() && endsWithCaller) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  return job;
}

std::pair<Child, base::Error> Start(const std::string& program, const std::vector<std::string>& args,
                                    const ChildOptions& options) {
  auto [file, fileErr] = ProgramFile(program, options.SearchPath);
  if (fileErr) return {Child(), fileErr};
  std::wstring line = CommandLine(Wide(program), args);
  const std::wstring workDir = Wide(options.WorkDir);
  Child child;
  child.Job = MakeJob(options.EndsWithCaller);
  if (!child.Job.Valid()) return {Child(), SystemError(::GetLastError())};

  std::scoped_lock lock(inheritMu);
  Handle input = OpenNull(GENERIC_READ);
  Handle output, errors;
  if (options.DiscardOutput) {
    output = OpenNull(GENERIC_WRITE);
    errors = OpenNull(GENERIC_WRITE);
  } else {
    auto [out, outErr] = MakeOutputPipe();
    if (outErr) return {Child(), outErr};
    auto [err, errErr] = MakeOutputPipe();
    if (errErr) return {Child(), errErr};
    child.Out = std::move(out.Read);
    child.Err = std::move(err.Read);
    output = std::move(out.Write);
    errors = std::move(err.Write);
  }
  if (!input.Valid() || !output.Valid() || !errors.Valid()) {
    return {Child(), SystemError(::GetLastError())};
  }
  // The three streams are all the child inherits: the server's sockets, inheritable as the system makes
  // them, would otherwise stay open in every tool.
  HANDLE inherited[3] = {input.Get(), output.Get(), errors.Get()};
  SIZE_T listSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> listBytes(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &listSize) ||
      !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                                   nullptr)) {
    return {Child(), SystemError(::GetLastError())};
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.Get();
  startup.StartupInfo.hStdOutput = output.Get();
  startup.StartupInfo.hStdError = errors.Get();
  startup.lpAttributeList = list;
  // Suspended until it is in its job, so nothing it starts escapes; no console window of its own.
  DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (options.IdlePriority) flags |= IDLE_PRIORITY_CLASS;
  PROCESS_INFORMATION info{};
  std::wstring environment = options.OneThread ? OneThreadEnvironment() : std::wstring();
  const BOOL created = ::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                        environment.empty() ? nullptr : environment.data(),
                                        workDir.empty() ? nullptr : workDir.c_str(), &startup.StartupInfo, &info);
  ::DeleteProcThreadAttributeList(list);
  if (!created) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_DIRECTORY) return {Child(), SystemPathError("chdir", options.WorkDir, code)};
    return {Child(), SystemPathError("fork/exec", program, code)};
  }
  child.Process = Handle(info.hProcess);
  Handle thread(info.hThread);
  // Where jobs do not nest (older systems, Wine) a caller in a job of its own cannot put the child in
  // another: the child stays in the caller's, and only the child itself is ended.
  if (!::AssignProcessToJobObject(child.Job.Get(), child.Process.Get())) child.Job.Reset();
  ::ResumeThread(thread.Get());
  return {std::move(child), base::Error()};
}

// One output stream read with overlapped I/O into its text.
class StreamReader {
 public:
  StreamReader(HANDLE pipe, std::string& sink)
      : pipe_(pipe), sink_(sink), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    overlapped_.hEvent = event_.Get();
    open_ = pipe_ != nullptr;
    if (open_) Issue();
  }
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  // A read still under way is cancelled and waited for: it writes into this object.
  ~StreamReader() {
    if (!pending_) return;
    ::CancelIoEx(pipe_, &overlapped_);
    DWORD ignored = 0;
    ::GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
  }

  bool Open() const { return open_; }
  HANDLE Event() const { return event_.Get(); }

  // After the event was set: takes what arrived and starts the next read.
  void Complete() {
    DWORD n = 0;
    pending_ = false;
    if (!::GetOverlappedResult(pipe_, &overlapped_, &n, FALSE)) {
      open_ = false;
      return;
    }
    sink_.append(buffer_, n);
    Issue();
  }

 private:
  // Reads that finish at once are taken in the loop; the one left pending signals the event.
  void Issue() {
    for (;;) {
      ::ResetEvent(event_.Get());
      DWORD n = 0;
      if (::ReadFile(pipe_, buffer_, sizeof buffer_, &n, &overlapped_)) {
        sink_.append(buffer_, n);
        continue;
      }
      if (::GetLastError() == ERROR_IO_PENDING) {
        pending_ = true;
        return;
      }
      open_ = false;  // the child closed its end: ERROR_BROKEN_PIPE
      return;
    }
  }

  HANDLE pipe_;
  std::string& sink_;
  Handle event_;
  OVERLAPPED overlapped_{};
  bool open_ = false;
  bool pending_ = false;
  char buffer_[64 * 1024];
};

DWORD WaitMilliseconds(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}

enum class Ending { Exited, TimedOut, Stopped };

// Reads both streams until they close and the process ends, or until the deadline or a stop comes first.
Ending Collect(Child& child, HANDLE stop, const std::optional<Clock::time_point>& deadline, ProcessRun& run) {
  StreamReader out(child.Out.Get(), run.Out);
  StreamReader err(child.Err.Get(), run.Err);
  for (;;) {
    HANDLE waits[4];
    StreamReader* readers[4] = {};
    DWORD count = 0;
    waits[count++] = stop;
    for (StreamReader* reader : {&out, &err}) {
      if (!reader->Open()) continue;
      readers[count] = reader;
      waits[count++] = reader->Event();
    }
    // The process counts only once both streams are closed: what it wrote last is read first.
    if (count == 1) waits[count++] = child.Process.Get();
    const DWORD woken = ::WaitForMultipleObjects(count, waits, FALSE, WaitMilliseconds(deadline));
    if (woken == WAIT_TIMEOUT) return Ending::TimedOut;
    if (woken == WAIT_OBJECT_0) return Ending::Stopped;
    const DWORD index = woken - WAIT_OBJECT_0;
    if (index >= count) return Ending::Exited;  // a failed wait: nothing more can be learnt
    if (readers[index]) {
      readers[index]->Complete();
    } else {
      return Ending::Exited;
    }
  }
}

}  // namespace

void RunChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options,
              ProcessRun& run) {
  auto [child, err] = Start(program, args, options);
  if (err) {
    run.StartError = err;
    return;
  }
  std::optional<Clock::time_point> deadline;
  if (options.Limits.Timeout.count() > 0) deadline = Clock::now() + options.Limits.Timeout;
  const Handle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Ending ending;
  {
    std::stop_callback onStop(options.Limits.Stop, [&stop] { ::SetEvent(stop.Get()); });
    ending = Collect(child, stop.Get(), deadline, run);
  }
  if (ending != Ending::Exited) {
    if (child.Job.Valid())
      ::TerminateJobObject(child.Job.Get(), 1);
    else
      ::TerminateProcess(child.Process.Get(), 1);
    ::WaitForSingleObject(child.Process.Get(), INFINITE);
    run.TimedOut = ending == Ending::TimedOut;
    run.Stopped = ending == Ending::Stopped;
    run.ExitText = "killed";
    return;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(child.Process.Get(), &code);
  // Nothing it started outlives it, when nothing may outlive the server.
  if (options.EndsWithCaller && child.Job.Valid()) ::TerminateJobObject(child.Job.Get(), 1);
  run.ExitCode = static_cast<int>(code);
  if (code != 0) run.ExitText = "exit status " + std::to_string(code);
}

}  // namespace platform
