/*
 * Gives tests throwaway folders and small helpers to set up and inspect fixture files. A folder
 * lives as long as its object: the constructor claims a new name, and the destructor first makes
 * locked subfolders enterable again, then deletes the tree. The other functions keep no state and
 * work on the path they are given.
 */
#include "support/test_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

// A random name, created by this call alone: an existing one is never taken over.
TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("zorv-test-" + std::to_string(random() % 1'000'000'000'000ULL));
    // False means that the name is taken, so another is drawn; a real failure, such as a missing
    // parent folder, throws at once.
    if (std::filesystem::create_directory(candidate)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Restore permissions that a test may have taken away so everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Access is restored before the iterator moves on and enters the folder. Links are left out,
    // as a change of permissions through one would land on its target, perhaps outside this tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(),
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                          fs::perms::others_exec,
                      ec);
    }
  }
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened gives an empty string, just as an empty file does.
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& content, unsigned mode) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  // Set last, once the stream is closed, so that a read-only mode cannot hinder the write.
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode & 07777));
}

std::string ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

void Touch(const std::string& path) {
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
}

}  // namespace testing_support
