// Registering a large tree: Include of 100 000 image files against `find` plus a sort of its output on
// the same tree in the same run, and the resident memory of a process holding that many images.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "image_tree.h"
#include "task/task_manager.h"
#include "files/image_walk.h"

namespace {

constexpr int kImages = 100'000;

const bench::ImageTree& Tree() {
  static const bench::ImageTree kTree(kImages, 1000, "GIF89a");
  return kTree;
}

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Including touches no cache folder; this one is never made.
std::string NowhereCache() { return Tree().Images() + "/.no-cache"; }

void BmInclude(benchmark::State& state) {
  const std::string root = Tree().Images();
  std::size_t registered = 0;
  for (auto _ : state) {
    task::TaskManager manager(std::make_shared<task::Workspace>(NowhereCache(), img::Tools{}), 1);
    const auto start = std::chrono::steady_clock::now();
    registered = manager.Include({root}).size();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["images"] = static_cast<double>(registered);
}
BENCHMARK(BmInclude)->Unit(benchmark::kMillisecond)->UseManualTime();

// The walk alone, to tell its share of Include from the registration's.
void BmWalk(benchmark::State& state) {
  const std::string root = Tree().Images();
  for (auto _ : state) benchmark::DoNotOptimize(files::GrepImages({root}));
}
BENCHMARK(BmWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BmFindSort(benchmark::State& state) {
  const std::string command = "find '" + Tree().Images() + "' -type f | LC_ALL=C sort > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find | sort failed");
  }
}
BENCHMARK(BmFindSort)->Unit(benchmark::kMillisecond)->UseRealTime();

// Run alone (--benchmark_filter=BM_RegisteredMemory) so earlier benchmarks leave nothing behind.
void BmRegisteredMemory(benchmark::State& state) {
  const std::string root = Tree().Images();
  const double before = ResidentMegabytes();
  task::TaskManager manager(std::make_shared<task::Workspace>(NowhereCache(), img::Tools{}), 1);
  std::size_t registered = 0;
  for (auto _ : state) registered = manager.Include({root}).size();
  state.counters["rss_mb"] = ResidentMegabytes();
  state.counters["images"] = static_cast<double>(registered);
  state.counters["rss_before_mb"] = before;
}
BENCHMARK(BmRegisteredMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
