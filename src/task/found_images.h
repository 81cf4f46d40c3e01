#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/journal_entry.h"

namespace task {

// The image files under paths, each by its real path, as Include finds them; touches nothing.
std::map<std::string, platform::FileInfo> FindImages(const std::vector<std::string>& paths);
// Of the found files, those whose compression in place one of the journal's entries says an earlier run
// left standing, as Include takes them up: their sizes become the untouched ones, and the paths are
// returned with the entries to resume.
std::map<std::string, store::JournalEntry> TakeUpJournaled(const std::vector<store::JournalEntry>& entries,
                                                           std::map<std::string, platform::FileInfo>& found);

}  // namespace task
