#pragma once

#include <gtest/gtest.h>

#include <string>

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
  static std::string OutputPath(const TaskImage& image) {
    base::MutexLock lock(image.mu_);
    return image.PlanFor(image.option_).Output;
  }
  static bool IsReplacing(const TaskImage& image) {
    base::MutexLock lock(image.mu_);
    return image.PlanFor(image.option_).Replacing;
  }
  static bool IsReplacingWithDifferentFormat(const TaskImage& image) {
    base::MutexLock lock(image.mu_);
    return image.PlanFor(image.option_).DifferentFormat;
  }
  static std::string BackupPath(const TaskImage& image) {
    base::MutexLock lock(image.mu_);
    return image.hasBackup_ ? image.BackupPath() : "";
  }
  static base::Error Unbackup(TaskImage& image) {
    base::MutexLock lock(image.mu_);
    return image.PutBackupBack(nullptr);
  }
  // Records the thumbnail as made, as if the file at its path had been written.
  static void MarkThumbnail(TaskImage& image) {
    base::MutexLock lock(image.mu_);
    image.hasThumbnail_ = true;
  }
};

}  // namespace task

namespace task_testing {

// A temporary cache folder, tool folder and image folder, and a workspace on them for the images and
// task managers of the test. Fake tools are shell scripts that write an output of a chosen size and log their
// command lines.
class TaskTest : public ::testing::Test {
 protected:
  TaskTest();

  // Installs every compressor as a script running body, after it has set $in (the input), $out (where
  // the output goes; empty for cjpeg-mod, which writes to standard output) and logged its arguments.
  void InstallTools(const std::string& body);
  // Every tool writes an output of size bytes.
  void InstallToolsWriting(int size);
  // The tool command lines run so far, one per line.
  std::string ToolLog() const;

  // An image file of size bytes whose content starts with the signature of format ("png", "jpg", "gif",
  // "bmp").
  std::string MakeImage(const std::string& name, const std::string& format, int size = 1000);
  std::string BackupFolder() const { return temp_ / "cache/backup"; }
  // A record for the file at path, numbered after the previous one, its files in the test's workspace.
  task::ImagePtr NewImage(std::string path, int64_t size);

  testing_support::TempDir temp_;
  std::string images_;
  const task::WorkspacePtr workspace_;

 private:
  uint64_t lastNumber_ = 0;
};

// A record, numbered after the previous one, for tests that never touch its files: its workspace names
// no folder.
task::ImagePtr Record(std::string path, int64_t size);

// The names in folder, sorted; empty for a missing folder.
std::string ListFolder(const std::string& folder);

}  // namespace task_testing
