// The task layer's own cost on top of the compressors: 10 000 tiny GIFs compressed in place through the
// manager (from the Compress call to the last end hook) against the same instant fake tool run back to
// back on N + 1 parallel lanes, in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "image_tree.h"
#include "img/compress.h"
#include "log/log.h"
#include "platform/processors.h"
#include "task/task_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kImages = 10'000;
const std::string kImage = "GIF89a" + std::string(200, 'g');

// A tool folder whose gifsicle writes one byte to its "-o" argument at once, and a cache folder, under root.
task::WorkspacePtr InstallInstantTool(const std::string& root) {
  const std::string bin = root + "/bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin + "/gifsicle") << "#!/bin/sh\nprintf x > \"$4\"\n";
  std::filesystem::permissions(bin + "/gifsicle", std::filesystem::perms::owner_all);
  return std::make_shared<task::Workspace>(root + "/cache", img::Tools{bin});
}

// Counts end hooks and wakes the waiter at the last.
class Finish {
 public:
  explicit Finish(int expected) : left_(expected) {}
  void Done() {
    std::scoped_lock lock(mu_);
    if (--left_ == 0) all_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mu_);
    all_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable all_;
  int left_;
};

void BmCompressQueue(benchmark::State& state) {
  logging::Setup(logging::Level::Info);
  for (auto _ : state) {
    bench::ImageTree tree(kImages, 1000, kImage);
    task::TaskManager manager(InstallInstantTool(tree.Root()), platform::AvailableProcessors());
    Finish finish(kImages);
    task::Hooks hooks;
    hooks.OnCompressSuccess = [&](const task::ImagePtr&) { finish.Done(); };
    hooks.OnCompressFailed = [&](const task::ImagePtr&, const base::Error&, const task::Outcome&) { finish.Done(); };
    manager.SetHooks(std::move(hooks));
    manager.Include({tree.Images()});
    const auto start = Clock::now();
    manager.Compress({}, std::make_shared<const task::Option>());
    finish.Wait();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BmCompressQueue)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BmToolLanes(benchmark::State& state) {
  const unsigned lanes = platform::AvailableProcessors() + 1;
  for (auto _ : state) {
    bench::ImageTree tree(kImages, 1000, kImage);
    const task::WorkspacePtr workspace = InstallInstantTool(tree.Root());
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Images())) {
      if (entry.is_regular_file()) paths.push_back(entry.path().string());
    }
    const auto start = Clock::now();
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failed{0};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < lanes; ++i) {
      threads.emplace_back([&] {
        for (std::size_t k; (k = next++) < paths.size();) {
          if (img::Gifsicle(workspace->Tools, paths[k], paths[k]).second) ++failed;
        }
      });
    }
    for (std::thread& t : threads) t.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (failed > 0) state.SkipWithError("a tool run failed");
  }
}
BENCHMARK(BmToolLanes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
