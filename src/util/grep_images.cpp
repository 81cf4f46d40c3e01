#include <algorithm>

#include "util/files.h"
#include "util/fs.h"
#include "util/path.h"

namespace util {

namespace {

bool HasImageExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

// One walk from a root. Every step answers whether the walk goes on: the first error ends it.
class Walk {
 public:
  explicit Walk(std::map<std::string, FileInfo>& found) : found_(found) {}

  void Root(const std::string& root) {
    auto [status, err] = fs::Lstat(root);
    if (err) return;
    if (status.isDir) {
      Directory(root);
    } else if (HasImageExtension(status.info.name)) {
      found_.insert_or_assign(root, std::move(status.info));
    }
  }

 private:
  bool Directory(const std::string& dir) {
    auto [entries, err] = fs::ReadDir(dir);
    if (err) return false;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const fs::DirEntry& entry : entries) {
      if (!Entry(path::Join({dir, entry.name}), entry)) return false;
    }
    return true;
  }

  // The listing's own type answer spares a status query for every entry that is neither a folder nor
  // an image; only images need their information and only an unknown type needs asking.
  bool Entry(const std::string& key, const fs::DirEntry& entry) {
    if (entry.kind == fs::EntryKind::Directory) return Directory(key);
    const bool image = HasImageExtension(entry.name);
    if (entry.kind == fs::EntryKind::Other && !image) return true;
    auto [status, err] = fs::Lstat(key);
    if (err) return false;
    if (status.isDir) return Directory(key);
    if (image) found_.insert_or_assign(key, std::move(status.info));
    return true;
  }

  std::map<std::string, FileInfo>& found_;
};

}  // namespace

std::map<std::string, FileInfo> GrepImages(const std::vector<std::string>& paths) {
  std::map<std::string, FileInfo> found;
  Walk walk(found);
  for (const std::string& root : paths) walk.Root(root);
  return found;
}

}  // namespace util
