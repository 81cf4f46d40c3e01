#include "util/folders.h"

#include <algorithm>

#include "platform/files.h"
#include "util/files.h"

namespace util {

namespace {

// Only an entry whose kind the listing did not tell needs a status query.
bool WantStatus(std::string_view, fs::EntryKind kind) { return kind == fs::EntryKind::Unknown; }

bool IsFolder(const fs::DirEntry& entry) {
  return entry.kind == fs::EntryKind::Directory || (entry.statusRead && !entry.statusError && entry.status.isDir);
}

}  // namespace

std::pair<FolderListing, Error> ListFolder(const std::string& path) {
  auto [status, statErr] = fs::Lstat(path);
  if (statErr) return {FolderListing(), statErr};
  if (!status.isDir) return {FolderListing(), Error::New(path + " is not a folder")};
  auto [entries, err] = fs::ReadDir(path, WantStatus);
  if (err) return {FolderListing(), err};
  FolderListing listing;
  for (const fs::DirEntry& entry : entries) {
    if (IsFolder(entry)) {
      listing.folders.push_back(entry.name);
    } else if (HasImageExtension(entry.name)) {
      ++listing.images;
    }
  }
  std::sort(listing.folders.begin(), listing.folders.end());
  return {std::move(listing), Error()};
}

}  // namespace util
