/*
 * Builds the folders, fake compressors and image files that the task tests run on. A test installs
 * shell scripts under the compressors' names, makes images of a known size and hands them to the
 * code under test, then reads back the call log and folder listings. Each script is a shared
 * prelude, which logs the call and finds $in and $out, followed by the body the test gave.
 */
#include "task/task_fixture.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

namespace task_testing {

namespace {

constexpr const char* kTools[] = {"pngquant-mod", "advpng", "advdef", "cjpeg-mod", "gifsicle", "cwebp", "gif2webp"};

// Finds the input and output in each tool's own argument order.
constexpr const char* kPrelude = R"sh(#!/bin/sh
echo "$(basename "$0") $*" >> "$(dirname "$0")/calls.log"
out=""; in=""; prev=""
for a in "$@"; do
  case "$a" in --output=*) out="${a#--output=}" ;; esac
  [ "$prev" = "-o" ] && out="$a"
  prev="$a"; in="$a"
done
case "$(basename "$0")" in
  pngquant-mod) in="$1" ;;
  advpng|advdef) out="$in" ;;
esac
)sh";

// The BMP literal ends at its first NUL when it becomes a string, so just "BM" is returned.
std::string Signature(const std::string& format) {
  if (format == "png") return "\x89PNG";
  if (format == "jpg") return "\xFF\xD8\xFF\xE0";
  if (format == "gif") return "GIF8";
  if (format == "bmp") return "BM\0\0";
  return "????";
}

}  // namespace

// The folders for tools and images are made here, but not the cache folder, so a test can put a
// plain file in its place.
TaskTest::TaskTest()
    : images_(temp_ / "images"),
      workspace_(std::make_shared<const task::Workspace>(temp_ / "cache", img::Tools{temp_ / "bin"})) {
  std::filesystem::create_directories(temp_ / "bin");
  std::filesystem::create_directories(images_);
}

task::ImagePtr TaskTest::NewImage(std::string path, int64_t size) {
  return task::NewTaskImage(workspace_, ++lastNumber_, std::move(path), size);
}

// The counter is atomic and shared by the whole process, apart from the numbers NewImage gives.
task::ImagePtr Record(std::string path, int64_t size) {
  static const auto kNowhere = std::make_shared<const task::Workspace>("", img::Tools{});
  static std::atomic<uint64_t> lastNumber{0};
  return task::NewTaskImage(kNowhere, ++lastNumber, std::move(path), size);
}

// Installing again overwrites the scripts, so a test can change the tools between two
// compressions.
void TaskTest::InstallTools(const std::string& body) {
  for (const char* tool : kTools) {
    testing_support::WriteFile(temp_ / "bin/" + tool, std::string(kPrelude) + body + "\n", 0755);
  }
}

void TaskTest::InstallToolsWriting(int size) {
  const std::string bytes = "head -c " + std::to_string(size) + " /dev/zero";
  // advpng and advdef work on a file in place, so they leave the earlier tool's output as it is.
  InstallTools("case \"$(basename \"$0\")\" in\n  advpng|advdef) ;;\n  cjpeg-mod) " + bytes + " ;;\n  *) " + bytes +
               " > \"$out\" ;;\nesac");
}

std::string TaskTest::ToolLog() const { return testing_support::ReadFile(temp_ / "bin/calls.log"); }

std::string TaskTest::MakeImage(const std::string& name, const std::string& format, int size) {
  const std::string path = images_ + "/" + name;
  std::string content = Signature(format);
  // Pads the signature to the size, or cuts it when the size is smaller.
  content.resize(static_cast<std::size_t>(size), 'i');
  testing_support::WriteFile(path, content);
  return path;
}

std::string ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that can't be read gives an empty listing through ec instead of an exception. Hidden
  // names are listed too, so a leftover scratch file shows up.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

}  // namespace task_testing
