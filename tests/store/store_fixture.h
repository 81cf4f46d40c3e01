#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/undo_store.h"
#include "support/test_support.h"

namespace store_testing {

// A temporary cache folder and image folder, and an undo store on them as a process would open it;
// Restart makes it anew as the next process would. What the store tells is kept in notices_.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest();

  // The store as a process started anew opens it.
  void Restart();
  // A file of the user's whose content must never be lost; signature starts it, so that it reads as an
  // image of that format.
  std::string Made(const std::string& name, const std::string& text, const std::string& signature = "\x89PNG");
  // A compression as a worker runs it: begun by plan, its scratch file written with output, committed.
  std::pair<store::JournalEntry, base::Error> Compress(const store::ReplacementPlan& plan, const std::string& output);
  // A compression in place of the image at path, into itself or (webp) into its WebP sibling.
  std::pair<store::JournalEntry, base::Error> CompressInPlace(const std::string& path, const std::string& output,
                                                              bool webp = false);
  // The journal's entry for path; a failure when there is none.
  store::JournalEntry EntryOf(const std::string& path);
  // Every precious content lies in a file of the image folder, or in a backup that the journal names.
  void ExpectNothingLost();
  std::string BackupFolder() const { return temp_ / "cache/backup"; }

  testing_support::TempDir temp_;
  std::string images_;
  std::unique_ptr<store::UndoStore> store_;
  std::vector<std::string> precious_;
  std::vector<std::string> notices_;
};

}  // namespace store_testing
