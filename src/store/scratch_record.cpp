#include "store/scratch_record.h"

#include <set>
#include <vector>

#include "base/format.h"
#include "base/path.h"
#include "base/text.h"
#include "store/record_text.h"

namespace store {

namespace {

constexpr std::string_view kFolderPrefix = ".zorv-";

std::string RecordPath(const CacheFolder& cache) { return base::JoinPath({cache.Root(), "scratch"}); }

// The folders named and not struck off, in the order they were named. The record is read as untrusted
// input: only whole lines of the shape written, naming an absolute path to a folder of scratch's name.
std::vector<std::string> LeftRecorded(std::string_view text) {
  std::vector<std::string> order;
  std::set<std::string> live;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() < 3 || (line[0] != '+' && line[0] != '-') || line[1] != '\t') continue;
    std::optional<std::string> path = base::PercentDecode(line.substr(2));
    if (!path || !base::IsAbsolutePath(*path) || base::CleanPath(*path) != *path ||
        !IsScratchFolderName(base::BaseName(*path))) {
      continue;
    }
    if (line[0] == '-') {
      live.erase(*path);
    } else if (live.insert(*path).second) {
      order.push_back(*path);
    }
  }
  std::erase_if(order, [&live](const std::string& path) { return !live.contains(path); });
  return order;
}

}  // namespace

bool IsScratchFolderName(std::string_view name) { return name.starts_with(kFolderPrefix); }

base::Error ScratchRecord::Open(const CacheFolder& cache, const Notify& notify) {
  base::MutexLock lock(mu_);
  const std::string path = RecordPath(cache);
  auto [file, openErr] = platform::File::OpenForAppend(path, 0600);
  if (openErr) return openErr;
  if (base::Error err = file.CheckPrivate()) return err;
  auto [reader, readerErr] = platform::File::OpenPrivate(path);
  if (readerErr) return readerErr;
  auto [text, readErr] = reader.ReadAll();
  if (readErr) return readErr;
  for (const std::string& folder : LeftRecorded(text)) {
    if (platform::NotExist(folder)) continue;
    base::Error err = platform::RemoveTree(folder);
    if (notify) {
      notify(err ? Severity::Warning : Severity::Info,
             err ? base::Format("[task] !!! %v: left by a compression that never ended", err)
                 : base::Format("[task] removed %v, left by a compression that never ended", folder));
    }
  }
  if (base::Error err = file.Truncate(0)) return err;
  file_ = std::move(file);
  open_ = true;
  return {};
}

base::Error ScratchRecord::Add(const std::string& path) {
  base::MutexLock lock(mu_);
  if (open_) {
    if (base::Error err = Append('+', path)) return err;
  }
  ++live_;
  return {};
}

void ScratchRecord::Remove(const std::string& path) {
  base::MutexLock lock(mu_);
  if (live_ > 0) --live_;
  if (!open_) return;
  // A strike that fails leaves the name recorded: the next start finds the folder gone and passes on.
  (void)Append('-', path);
  // An empty record is the cheapest to read at the next start; one left long costs only that.
  if (live_ == 0) (void)file_.Truncate(0);
}

// Written but not synced: a record is there for a killed process, and the page cache outlives it.
base::Error ScratchRecord::Append(char mark, const std::string& path) {
  return file_.Write(std::string(1, mark) + '\t' + EscapeField(path) + '\n');
}

}  // namespace store
