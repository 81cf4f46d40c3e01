/*
 * Splits one level of a folder into sorted subfolder names and a count of images, checking the
 * path itself before reading its entries.
 */
#include "util/folders.h"

#include <algorithm>

#include "platform/files.h"
#include "util/files.h"

namespace util {

namespace {

// Only an entry whose kind the listing did not tell needs a status query.
bool WantStatus(std::string_view, fs::EntryKind kind) { return kind == fs::EntryKind::Unknown; }

// An entry whose status query failed counts as no folder, so it does not make the whole listing
// fail.
bool IsFolder(const fs::DirEntry& entry) {
  return entry.Kind == fs::EntryKind::Directory || (entry.StatusRead && !entry.StatusError && entry.Status.IsDir);
}

}  // namespace

std::pair<FolderListing, Error> ListFolder(const std::string& path) {
  // Lstat describes a link itself, so a path that is a link to a folder is refused below.
  auto [status, statErr] = fs::Lstat(path);
  if (statErr) return {FolderListing(), statErr};
  if (!status.IsDir) return {FolderListing(), Error::New(path + " is not a folder")};
  auto [entries, err] = fs::ReadDir(path, WantStatus);
  if (err) return {FolderListing(), err};
  FolderListing listing;
  for (const fs::DirEntry& entry : entries) {
    if (IsFolder(entry)) {
      listing.Folders.push_back(entry.Name);
    } else if (HasImageExtension(entry.Name)) {
      ++listing.Images;
    }
  }
  std::sort(listing.Folders.begin(), listing.Folders.end());
  return {std::move(listing), Error()};
}

}  // namespace util
