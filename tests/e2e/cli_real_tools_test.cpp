// `zorv compress` with the real compressors of the tool folder on real PNG, JPEG and GIF files, and
// `zorv restore` giving the untouched files back byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/server_process.h"

namespace {

using testing::HasSubstr;
using testing_support::ChildProcess;
using testing_support::ReadFile;
using testing_support::TempDir;

// Runs a program to its end and returns what it printed. A wrong exit code or a run past 120
// seconds is recorded as a failure with the error output, but the test goes on.
std::string RunProgram(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess child(program, args);
  EXPECT_EQ(child.Wait(std::chrono::seconds(120)), 0) << program << ": " << child.Stderr();
  return child.Stdout();
}

TEST(RealToolsCLI, CompressesRealImagesInPlaceAndRestoresThemByteForByte) {
  TempDir root;
  const std::string tools = root / "tools";
  const std::string images = root / "images";
  RunProgram("/bin/bash", {std::string(ZORV_SOURCE_DIR) + "/tools/build-toolfolder.sh", tools});
  std::filesystem::create_directories(images);
  // The fixed seed keeps the random picture the same from run to run.
  const std::vector<std::string> plasma = {"/usr/bin/convert", "-seed",          "5",     "-size",
                                           "320x240",          "plasma:fractal", "-blur", "0x1"};
  // The first element of plasma is the program, so the arguments start after it; the tail comes
  // last because it ends with the output file.
  const auto convert = [&plasma](std::vector<std::string> tail) {
    std::vector<std::string> args(plasma.begin() + 1, plasma.end());
    args.insert(args.end(), tail.begin(), tail.end());
    RunProgram(plasma.front(), args);
  };
  convert({images + "/a.png"});
  convert({"-quality", "95", images + "/b.jpg"});
  convert({"-colors", "200", images + "/c.gif"});
  // Read before compressing, since the files are overwritten in place and these copies are what
  // both later checks compare with.
  std::map<std::string, std::string> originals;
  for (const auto& entry : std::filesystem::directory_iterator(images)) {
    originals[entry.path().string()] = ReadFile(entry.path().string());
  }

  // Both commands get the same cache folder: restore finds there the backups that compress left.
  const std::vector<std::string> options = {"-binDir", tools, "-cacheDir", root / "cache"};
  std::vector<std::string> compress = {"compress"};
  compress.insert(compress.end(), options.begin(), options.end());
  compress.push_back(images);
  const std::string out = RunProgram(ZORV_BINARY, compress);
  // The semicolon right after "0 failed" also rules out a "not done" part.
  EXPECT_THAT(out, HasSubstr("3 images: 3 compressed, 0 not smaller, 0 failed;"));
  for (const auto& [path, content] : originals) {
    EXPECT_THAT(out, HasSubstr(path + ": "));
    // Strictly smaller, so a file left as it was fails the test.
    EXPECT_LT(ReadFile(path).size(), content.size()) << path;
  }

  std::vector<std::string> restore = {"restore"};
  restore.insert(restore.end(), options.begin(), options.end());
  restore.push_back(images);
  RunProgram(ZORV_BINARY, restore);
  // Compares whole contents, so an image that merely looks the same would not pass.
  for (const auto& [path, content] : originals) EXPECT_EQ(ReadFile(path), content) << path;
}

}  // namespace
