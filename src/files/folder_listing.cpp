/*
 * Reads one folder, without descending, and sorts its entries into subfolder names and a count of
 * the other entries whose names carry an image extension.
 */
#include "files/folder_listing.h"

#include <algorithm>

#include "platform/files.h"
#include "files/image_walk.h"

namespace files {

namespace {

// Only an entry whose kind the listing did not tell needs a status query.
bool WantStatus(std::string_view, platform::EntryKind kind) { return kind == platform::EntryKind::Unknown; }

bool IsFolder(const platform::DirEntry& entry) {
  return entry.Kind == platform::EntryKind::Directory || (entry.StatusRead && !entry.StatusError && entry.Status.IsDir);
}

}  // namespace

std::pair<FolderListing, base::Error> ListFolder(const std::string& path) {
  // Lstat does not follow links, so a link to a folder is refused as no folder; asking first also
  // gives a plain file its own message instead of ReadDir's error.
  auto [status, statErr] = platform::Lstat(path);
  if (statErr) return {FolderListing(), statErr};
  if (!status.IsDir) return {FolderListing(), base::Error::New(path + " is not a folder")};
  auto [entries, err] = platform::ReadDir(path, WantStatus);
  if (err) return {FolderListing(), err};
  FolderListing listing;
  for (const platform::DirEntry& entry : entries) {
    if (IsFolder(entry)) {
      listing.Folders.push_back(entry.Name);
    } else if (HasImageExtension(entry.Name)) {
      ++listing.Images;
    }
  }
  std::sort(listing.Folders.begin(), listing.Folders.end());
  return {std::move(listing), base::Error()};
}

}  // namespace files
