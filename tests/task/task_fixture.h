#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/fake_tools.h"
#include "support/test_support.h"
#include "task/task_image.h"
#include "task/task_manager.h"
#include "task/workspace.h"

namespace task {

// Reaches the image's package-private state, which tests set up and check directly.
class TaskImagePeer {
 public:
  static void SetOption(TaskImage& image, Option option) {
    image.SetOption(std::make_shared<const Option>(std::move(option)));
  }
  static store::ReplacementPlan Plan(const TaskImage& image) {
    base::MutexLock lock(image.mu_);
    return image.PlanFor(image.option_);
  }
  // The backup that holds the untouched image, or "".
  static std::string BackupPath(const TaskImage& image) {
    const std::string held = image.HeldBackup();
    return held.empty() ? "" : image.workspace_->Store.Cache().BackupPath(held);
  }
  // Records the thumbnail as made, as if the file at its path had been written.
  static void MarkThumbnail(TaskImage& image) {
    base::MutexLock lock(image.mu_);
    image.hasThumbnail_ = true;
  }
};

}  // namespace task

namespace task_testing {

// A temporary cache folder, tool folder and image folder, and a workspace on them, its store opened, for
// the images and task managers of the test. The fake tools log their command lines.
class TaskTest : public ::testing::Test {
 protected:
  TaskTest();

  // The workspace as a process started anew makes it, its store opened; the images and task managers of
  // the one before must be gone, as they hold the cache folder.
  void Reopen();
  // An image file of size bytes whose content starts with the signature of format ("png", "jpg", "gif",
  // "bmp").
  std::string MakeImage(const std::string& name, const std::string& format, int size = 1000);
  std::string BackupFolder() const { return temp_ / "cache/backup"; }
  // A record for the file at path, numbered after the previous one, its files in the test's workspace.
  task::ImagePtr NewImage(std::string path, int64_t size);

  testing_support::TempDir temp_;
  std::string images_;
  testing_support::FakeTools tools_;
  task::WorkspacePtr workspace_;

 private:
  uint64_t lastNumber_ = 0;
};

// A record, numbered after the previous one, for tests that never touch its files: its workspace names
// no folder.
task::ImagePtr Record(std::string path, int64_t size);

}  // namespace task_testing
