// Registering a large tree: Include of 100 000 image files against `find` plus a sort of its output on
// the same tree in the same run, and the resident memory of a process holding that many images.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "image_tree.h"
#include "task/task_manager.h"
#include "util/files.h"

namespace {

constexpr int kImages = 100'000;

const bench::ImageTree& Tree() {
  static const bench::ImageTree tree(kImages, 1000, "GIF89a");
  return tree;
}

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void BM_Include(benchmark::State& state) {
  const std::string root = Tree().images();
  std::size_t registered = 0;
  for (auto _ : state) {
    task::TaskManager manager(1);
    const auto start = std::chrono::steady_clock::now();
    registered = manager.Include({root}).size();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["images"] = static_cast<double>(registered);
}
BENCHMARK(BM_Include)->Unit(benchmark::kMillisecond)->UseManualTime();

// The walk alone, to tell its share of Include from the registration's.
void BM_Walk(benchmark::State& state) {
  const std::string root = Tree().images();
  for (auto _ : state) benchmark::DoNotOptimize(util::GrepImages({root}));
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindSort(benchmark::State& state) {
  const std::string command = "find '" + Tree().images() + "' -type f | LC_ALL=C sort > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find | sort failed");
  }
}
BENCHMARK(BM_FindSort)->Unit(benchmark::kMillisecond)->UseRealTime();

// Run alone (--benchmark_filter=BM_RegisteredMemory) so earlier benchmarks leave nothing behind.
void BM_RegisteredMemory(benchmark::State& state) {
  const std::string root = Tree().images();
  const double before = ResidentMegabytes();
  task::TaskManager manager(1);
  std::size_t registered = 0;
  for (auto _ : state) registered = manager.Include({root}).size();
  state.counters["rss_mb"] = ResidentMegabytes();
  state.counters["images"] = static_cast<double>(registered);
  state.counters["rss_before_mb"] = before;
}
BENCHMARK(BM_RegisteredMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
