/*
 * Converts text, paths, error codes, descriptors and command lines between the program's UTF-8
 * form and what Win32 and the C runtime take. Wide and Narrow carry the text for the rest:
 * SystemPath and CommandLine go through Wide, UserPath and ErrorText through Narrow. Both error
 * builders take their text from ErrorText. The functions share no mutable state, so they can be
 * called in any order.
 */
#include <fcntl.h>
#include <io.h>

#include "platform/win32.h"

namespace platform {

std::wstring Wide(std::string_view text) {
  // The system call rejects a length of zero, so empty text returns early. The explicit length
  // lets text lack a terminator and keeps one out of the count.
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

namespace {

constexpr std::size_t kShortPathLimit = 248;
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

}  // namespace

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Wide(path);
  // The length is counted in UTF-16 units, not UTF-8 bytes. A path already prefixed must not get a
  // second prefix.
  if (wide.size() < kShortPathLimit || wide.starts_with(kLongPrefix)) return wide;
  // The prefix turns off the system's own clean-up ("/", "." and ".."), so the full path is made first.
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  // The first call's size includes the terminating null, while this one returns the length without
  // it, so the resize trims the null.
  full.resize(::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
  // A network path loses its two leading backslashes to the longer prefix: "\\srv\share\a" becomes
  // "\\?\UNC\srv\share\a".
  if (full.starts_with(L"\\\\")) return std::wstring(kLongUncPrefix) + full.substr(2);
  return std::wstring(kLongPrefix) + full;
}

std::string UserPath(std::wstring_view path) {
  // Tested first, because this prefix also begins with the shorter one, which would leave
  // "UNC\srv\share".
  if (path.starts_with(kLongUncPrefix)) return "\\\\" + Narrow(path.substr(kLongUncPrefix.size()));
  if (path.starts_with(kLongPrefix)) return Narrow(path.substr(kLongPrefix.size()));
  return Narrow(path);
}

std::string ErrorText(DWORD code) {
  // In English, as every other text of the log, where the system has it; else in the user's language.
  wchar_t* text = nullptr;
  DWORD length = 0;
  for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length > 0) break;
  }
  std::string message = length > 0 ? Narrow(std::wstring_view(text, length)) : "";
  // FormatMessageW allocated the text, so it is freed here, after Narrow has copied it.
  if (text) ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error " + std::to_string(code);
  return message;
}

base::Error SystemPathError(std::string_view op, std::string_view path, DWORD code) {
  std::string text;
  text.append(op).append(" ").append(path).append(": ").append(ErrorText(code));
  return base::Error::New(std::move(text));
}

base::Error SystemError(DWORD code) { return base::Error::New(ErrorText(code)); }

int DescriptorOf(HANDLE handle) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_NOINHERIT);
  // On success the descriptor owns the handle, and closing both would close it twice.
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

namespace {

// One argument as the C runtime's parser reads it back: quoted when it holds a blank or a quote or is
// empty; backslashes count only before a quote, where each is doubled and the quote escaped.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A run of n backslashes before a quote becomes 2n + 1: one backslash and a quote turn into
    // three backslashes and a quote. Before other characters the run is written unchanged.
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& args) {
  std::wstring line;
  AppendQuoted(line, program);
  for (const std::string& arg : args) {
    line += L' ';
    AppendQuoted(line, Wide(arg));
  }
  return line;
}

}  // namespace platform
