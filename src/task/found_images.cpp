#include "task/found_images.h"

#include "files/image_walk.h"
#include "store/scratch_record.h"

namespace task {

namespace {

// Each path as the file system resolves it, so that one file is one image however it was named: a link
// the user gave is followed, and overlapping folders yield the same paths. Paths that lead nowhere are
// left out.
std::vector<std::string> RealPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> real;
  real.reserve(paths.size());
  for (const std::string& path : paths) {
    if (auto [resolved, err] = platform::RealPath(path); !err) real.push_back(std::move(resolved));
  }
  return real;
}

}  // namespace

std::map<std::string, platform::FileInfo> FindImages(const std::vector<std::string>& paths) {
  // What lies in a scratch folder is a compression's, not the user's.
  return files::GrepImages(RealPaths(paths), store::IsScratchFolderName);
}

std::map<std::string, store::JournalEntry> TakeUpJournaled(const std::vector<store::JournalEntry>& entries,
                                                           std::map<std::string, platform::FileInfo>& found) {
  std::map<std::string, store::JournalEntry> journaled;
  for (const store::JournalEntry& entry : entries) {
    // A conversion in place left another file than the image, which no walk finds as the image.
    if (entry.OutputPath != entry.ImagePath) continue;
    const auto it = found.find(entry.ImagePath);
    if (it == found.end() || it->second.Size != entry.CompressedSize || it->second.ModTimeNs != entry.CompressedModNs) {
      continue;
    }
    it->second.Size = entry.OriginalSize;
    journaled.insert_or_assign(entry.ImagePath, entry);
  }
  return journaled;
}

}  // namespace task
