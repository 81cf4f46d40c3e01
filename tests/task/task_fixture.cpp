/*
 * Builds the folders, workspaces and records that the task tests share: the constructor makes the
 * image folder and opens a store, and MakeImage writes files that only begin like real images.
 */
#include "task/task_fixture.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

namespace task_testing {

namespace {

std::string Signature(const std::string& format) {
  if (format == "png") return "\x89PNG";
  if (format == "jpg") return "\xFF\xD8\xFF\xE0";
  if (format == "gif") return "GIF8";
  if (format == "bmp") return "BM\0\0";
  return "????";
}

}  // namespace

TaskTest::TaskTest() : images_(temp_ / "images"), tools_(temp_ / "bin") {
  std::filesystem::create_directories(images_);
  Reopen();
}

void TaskTest::Reopen() {
  // The old workspace is let go before the new one is constructed; a plain assignment would build
  // the new one while the old still exists.
  workspace_.reset();
  workspace_ = std::make_shared<task::Workspace>(temp_ / "cache", img::Tools{tools_.Dir()});
  EXPECT_TRUE(workspace_->Store.Open().Ok());
}

task::ImagePtr TaskTest::NewImage(std::string path, int64_t size) {
  return task::NewTaskImage(workspace_, ++lastNumber_, std::move(path), size);
}

task::ImagePtr Record(std::string path, int64_t size) {
  static const auto kNowhere = std::make_shared<task::Workspace>("", img::Tools{});
  static std::atomic<uint64_t> lastNumber{0};
  return task::NewTaskImage(kNowhere, ++lastNumber, std::move(path), size);
}

std::string TaskTest::MakeImage(const std::string& name, const std::string& format, int size) {
  const std::string path = images_ + "/" + name;
  std::string content = Signature(format);
  // With size 1000, a PNG gets its 4 signature bytes and 996 filler bytes.
  content.resize(static_cast<std::size_t>(size), 'i');
  testing_support::WriteFile(path, content);
  return path;
}

}  // namespace task_testing
