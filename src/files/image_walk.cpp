#include <algorithm>

#include "platform/files.h"
#include "files/image_walk.h"
#include "base/path.h"
#include "base/text.h"

namespace files {

namespace {

// The listing's own type answer spares a status query for every entry that is neither a folder nor an
// image; only images need their information and only an unknown type needs asking.
bool WantStatus(std::string_view name, platform::EntryKind kind) {
  return kind == platform::EntryKind::Unknown || (kind == platform::EntryKind::Other && HasImageExtension(name));
}

// The text put before an entry's name to form its path below `dir`: the platform's join of the folder
// and the name, which for a name without separators is the cleaned folder and one separator.
std::string PrefixBelow(const std::string& dir) {
  std::string joined = base::JoinPath({dir, "x"});
  joined.pop_back();
  return joined;
}

// One walk from a root. Every step answers whether the walk goes on: the first error ends it.
class Walk {
 public:
  Walk(std::map<std::string, platform::FileInfo>& found, SkipFolder skip) : found_(found), skip_(skip) {}

  void Root(const std::string& root) {
    auto [status, err] = platform::Lstat(root);
    if (err) return;
    if (status.IsDir) {
      Directory(root, PrefixBelow(root));
    } else if (status.IsRegular && HasImageExtension(status.Info.Name)) {
      found_.insert_or_assign(root, std::move(status.Info));
    }
  }

 private:
  bool Directory(const std::string& dir, const std::string& prefix) {
    auto [entries, err] = platform::ReadDir(dir, WantStatus);
    if (err) return false;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    for (platform::DirEntry& entry : entries) {
      std::string key = prefix + entry.Name;
      if (entry.StatusRead && entry.StatusError) return false;
      if (entry.Kind == platform::EntryKind::Directory || (entry.StatusRead && entry.Status.IsDir)) {
        if (skip_ && skip_(entry.Name)) continue;
        if (!Directory(key, PrefixBelow(key))) return false;
      } else if (entry.StatusRead && entry.Status.IsRegular && HasImageExtension(entry.Name)) {
        // Walk order is nearly the map's order, so the hint usually saves the search.
        found_.insert_or_assign(found_.end(), std::move(key), std::move(entry.Status.Info));
      }
    }
    return true;
  }

  std::map<std::string, platform::FileInfo>& found_;
  const SkipFolder skip_;
};

}  // namespace

bool HasImageExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = base::AsciiLower(name.substr(dot));
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

std::map<std::string, platform::FileInfo> GrepImages(const std::vector<std::string>& paths, SkipFolder skip) {
  std::map<std::string, platform::FileInfo> found;
  Walk walk(found, skip);
  for (const std::string& root : paths) walk.Root(root);
  return found;
}

}  // namespace files
