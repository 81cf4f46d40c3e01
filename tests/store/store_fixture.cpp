/*
 * Drives an undo store through whole compressions on temporary folders and checks that no original
 * content disappears. Made writes an image and remembers its bytes; the compress helpers then
 * replace it through the store, and ExpectNothingLost looks for the remembered bytes among images
 * and backups. Restart can come between any of these steps, as the folders outlive the store.
 */
#include "store/store_fixture.h"

#include <algorithm>
#include <filesystem>

namespace store_testing {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

StoreTest::StoreTest() : images_(temp_ / "images") {
  fs::create_directories(images_);
  Restart();
}

void StoreTest::Restart() {
  // Assigning alone would build the new store while the old one still exists; the reset ends the
  // old one first.
  store_.reset();
  store_ = std::make_unique<store::UndoStore>(
      temp_ / "cache", [this](store::Severity, const std::string& message) { notices_.push_back(message); });
  EXPECT_TRUE(store_->Open().Ok());
}

std::string StoreTest::Made(const std::string& name, const std::string& text, const std::string& signature) {
  const std::string path = images_ + "/" + name;
  WriteFile(path, signature + text + std::string(1000, '.'));
  precious_.push_back(ReadFile(path));
  return path;
}

std::pair<store::JournalEntry, base::Error> StoreTest::Compress(const store::ReplacementPlan& plan,
                                                                const std::string& output) {
  auto [replacement, err] = store_->BeginReplacement(plan);
  if (err) return {{}, err};
  WriteFile(replacement->ScratchPath(), output, 0600);
  // The order matters: the scratch file is written, the backup awaited, and only then is the
  // replacement committed. An error here leaves it uncommitted.
  if (base::Error syncErr = replacement->AwaitBackup()) return {{}, syncErr};
  return replacement->Commit();
}

std::pair<store::JournalEntry, base::Error> StoreTest::CompressInPlace(const std::string& path,
                                                                       const std::string& output, bool webp) {
  store::ReplacementPlan plan;
  plan.Image = path;
  // For example, a.png is replaced by itself, or with webp by a.png.webp.
  plan.Output = webp ? path + ".webp" : path;
  plan.InPlace = true;
  plan.Converted = webp;
  return Compress(plan, output);
}

store::JournalEntry StoreTest::EntryOf(const std::string& path) {
  for (const store::JournalEntry& entry : store_->Entries()) {
    if (entry.ImagePath == path) return entry;
  }
  ADD_FAILURE() << "no journal entry for " << path;
  return {};
}

void StoreTest::ExpectNothingLost() {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(images_)) {
    if (entry.is_regular_file()) found.push_back(ReadFile(entry.path()));
  }
  for (const store::JournalEntry& entry : store_->Entries()) {
    found.push_back(ReadFile(store_->Cache().BackupPath(entry.Backup)));
  }
  // Looks for presence, not number: two images made with equal content are both satisfied by one
  // surviving copy.
  for (const std::string& content : precious_) {
    EXPECT_NE(std::find(found.begin(), found.end(), content), found.end()) << "lost: " << content.substr(0, 24);
  }
}

}  // namespace store_testing
