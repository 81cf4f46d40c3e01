#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "shared/exec.h"

namespace tools {

std::pair<MemoryFile, base::Error> MemoryFile::Create(const std::string& name) {
  // Without close-on-exec: the program that replaces this process opens it by its /dev/fd path.
  platform::Descriptor fd(::memfd_create(name.c_str(), 0));
  if (!fd.Valid()) return {MemoryFile(platform::Descriptor()), base::PathError("memfd_create", name, errno)};
  return {MemoryFile(std::move(fd)), base::Error()};
}

std::string MemoryFile::Path() const { return "/dev/fd/" + std::to_string(fd_.Get()); }

base::Error ReplaceProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return base::PathError("exec", program, errno);
}

}  // namespace tools
