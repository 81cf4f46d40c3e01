// The runner's own cost: Execute of a program that exits at once (/bin/true under a tool name) against
// a bare posix_spawn and waitpid of the same program, in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "img/compress.h"

extern char** environ;

namespace {

class ToolFolder {
 public:
  ToolFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorv-bench-exec-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    std::filesystem::create_symlink("/bin/true", dir_ + "/quick");
  }
  ~ToolFolder() { std::filesystem::remove_all(dir_); }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

const ToolFolder& Folder() {
  static ToolFolder f;
  return f;
}

void BmExecute(benchmark::State& state) {
  const img::Tools tools{Folder().Dir()};
  for (auto _ : state) {
    auto result = img::Execute(tools, "quick", {});
    if (result.second) state.SkipWithError(result.second.Message().c_str());
  }
}
BENCHMARK(BmExecute)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BmPosixSpawn(benchmark::State& state) {
  const std::string program = Folder().Dir() + "/quick";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status;
    ::waitpid(pid, &status, 0);
  }
}
BENCHMARK(BmPosixSpawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
