#pragma once

#include <string>
#include <vector>

#include "store/journal_entry.h"

// Which entries of the journal a command line's paths name, for `zorv restore` and `zorv history`.
namespace cli {

// The path as the journal spells images: real and absolute. A file that is gone (an image converted to
// WebP in place) is named through its folder's real path.
std::string JournalPath(const std::string& path);

// Whether an entry belongs to a path given as JournalPath: the path names its image, its output, or a
// folder holding them.
bool EntryUnder(const store::JournalEntry& entry, const std::string& path);

// The entries that belong to any of the paths (all of them for no paths), newest first.
std::vector<store::JournalEntry> EntriesFor(std::vector<store::JournalEntry> entries,
                                            const std::vector<std::string>& paths);

}  // namespace cli
