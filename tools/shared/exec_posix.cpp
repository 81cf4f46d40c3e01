#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor.h"
#include "shared/exec.h"

namespace tools {

namespace {

// A file in memory holding bytes, read from its start. Without close-on-exec: the program that replaces
// this process opens it by its /dev/fd path or reads it as its standard input.
std::pair<platform::Descriptor, base::Error> MemoryHolding(const std::string& name, std::string_view bytes) {
  platform::Descriptor fd(::memfd_create(name.c_str(), 0));
  if (!fd.Valid()) return {platform::Descriptor(), base::PathError("memfd_create", name, errno)};
  if (const int code = platform::WriteAll(fd.Get(), bytes))
    return {platform::Descriptor(), base::PathError("write", name, code)};
  if (::lseek(fd.Get(), 0, SEEK_SET) != 0) return {platform::Descriptor(), base::PathError("lseek", name, errno)};
  return {std::move(fd), base::Error()};
}

}  // namespace

std::pair<MemoryFile, base::Error> MemoryFile::Create(const std::string& name, std::string_view bytes) {
  auto [fd, err] = MemoryHolding(name, bytes);
  if (err) return {MemoryFile(platform::Descriptor(), ""), err};
  std::string path = "/dev/fd/" + std::to_string(fd.Get());
  return {MemoryFile(std::move(fd), std::move(path)), base::Error()};
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, "")) {}

// The descriptor closes itself, and the memory goes with it.
MemoryFile::~MemoryFile() = default;

std::string DebianProgram(std::string_view name) { return "/usr/bin/" + std::string(name); }

std::pair<int, base::Error> HandOver(const std::string& program, const std::vector<std::string>& args,
                                     const std::optional<std::string_view>& input) {
  if (input) {
    auto [fd, err] = MemoryHolding("standard-input", *input);
    if (err) return {1, err};
    if (::dup2(fd.Get(), STDIN_FILENO) < 0) return {1, base::PathError("dup2", program, errno)};
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return {1, base::PathError("exec", program, errno)};
}

}  // namespace tools
