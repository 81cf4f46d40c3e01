/*
 * Selects journal entries by path. EntriesFor resolves each given path through JournalPath, then
 * keeps the entries that EntryUnder matches to at least one of them and sorts what is left.
 * Matching compares strings, so both sides must be spelled the same way, which is why resolving
 * comes first.
 */
#include "cli/journal_paths.h"

#include <algorithm>

#include "platform/files.h"
#include "base/path.h"

namespace cli {

namespace {

bool SameOrUnder(const std::string& file, const std::string& path) {
  if (file == path) return true;
  // The closing slash keeps the match to whole names: "/a/b" holds "/a/b/c.png" but not
  // "/a/bc.png". The root already ends in one and stays "/".
  const std::string folder = path.ends_with('/') ? path : path + "/";
  return file.starts_with(folder);
}

}  // namespace

std::string JournalPath(const std::string& path) {
  if (auto [real, err] = platform::RealPath(path); !err) return real;
  const std::string clean = base::CleanPath(path);
  // With "/link" leading to "/real" and a.png gone from it, "/link/a.png" becomes "/real/a.png".
  // When the folder cannot be resolved either, the cleaned path is used as it is.
  if (auto [folder, err] = platform::RealPath(base::DirName(clean)); !err) {
    return base::JoinPath({folder, base::BaseName(clean)});
  }
  return clean;
}

bool EntryUnder(const store::JournalEntry& entry, const std::string& path) {
  return SameOrUnder(entry.ImagePath, path) || SameOrUnder(entry.OutputPath, path);
}

std::vector<store::JournalEntry> EntriesFor(std::vector<store::JournalEntry> entries,
                                            const std::vector<std::string>& paths) {
  // Without this check an empty list would erase everything, as none_of is true for an empty
  // range.
  if (!paths.empty()) {
    std::vector<std::string> named;
    for (const std::string& path : paths) named.push_back(JournalPath(path));
    std::erase_if(entries, [&named](const store::JournalEntry& entry) {
      return std::none_of(named.begin(), named.end(),
                          [&entry](const std::string& path) { return EntryUnder(entry, path); });
    });
  }
  // Entries of equal time keep the order they came in.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const store::JournalEntry& a, const store::JournalEntry& b) { return a.TimeNs > b.TimeNs; });
  return entries;
}

}  // namespace cli
