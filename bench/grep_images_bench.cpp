// The directory walk of a large tree: GrepImages against `find` with the same name tests, on the same
// tree in the same run. 100 000 files in 1 000 folders, half of them images.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/image_walk.h"

extern char** environ;

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

// The tree, made once and removed at exit.
class Tree {
 public:
  Tree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorv-bench-walk-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    static const char* const kExtensions[] = {".jpg", ".PNG", ".gif", ".jpeg", ".txt", ".webp", ".json", ""};
    for (int d = 0; d < kFolders; ++d) {
      const std::string folder = root_ + "/folder" + std::to_string(d / 10) + "/sub" + std::to_string(d);
      std::filesystem::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        std::ofstream(folder + "/file" + std::to_string(f) + kExtensions[f % 8]) << "x";
      }
    }
  }
  ~Tree() { std::filesystem::remove_all(root_); }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

const Tree& SharedTree() {
  static Tree t;
  return t;
}

void BmGrepImages(benchmark::State& state) {
  const std::string root = SharedTree().Root();
  std::size_t found = 0;
  for (auto _ : state) found = files::GrepImages({root}).size();
  state.counters["images"] = static_cast<double>(found);
}
BENCHMARK(BmGrepImages)->Unit(benchmark::kMillisecond)->UseRealTime();

// find with the same name tests, its output thrown away; with `withSizes` it also prints each file's
// size, which needs the same status query per image that GrepImages makes.
void RunFind(benchmark::State& state, bool withSizes) {
  std::vector<std::string> args = {"find",   SharedTree().Root(),
                                   "(",      "-iname",
                                   "*.png",  "-o",
                                   "-iname", "*.jpg",
                                   "-o",     "-iname",
                                   "*.jpeg", "-o",
                                   "-iname", "*.gif",
                                   ")",      "-not",
                                   "-type",  "d"};
  if (withSizes) args.insert(args.end(), {"-printf", "%s %p\\n"});
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (::posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("find did not start");
      break;
    }
    int status;
    ::waitpid(pid, &status, 0);
  }
  ::posix_spawn_file_actions_destroy(&actions);
}

void BmFind(benchmark::State& state) { RunFind(state, false); }
BENCHMARK(BmFind)->Unit(benchmark::kMillisecond)->UseRealTime();

void BmFindWithSizes(benchmark::State& state) { RunFind(state, true); }
BENCHMARK(BmFindWithSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
