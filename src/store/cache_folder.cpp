#include "store/cache_folder.h"

#include <random>

#include "platform/files.h"
#include "base/format.h"
#include "base/path.h"

namespace store {

namespace {

constexpr unsigned kPrivate = 0700;

base::Error Refusal(const std::string& dir, const std::string& why) {
  return base::Error::New(base::Format("cache folder %s %s: refusing to keep backups or thumbnails there", dir, why));
}

// The folder the configuration names: it may be reached through a link the user chose, and may be shared
// when only owners can remove what lies in it.
base::Error CheckRoot(const std::string& dir) {
  if (base::Error err = platform::MkdirAll(dir, kPrivate)) return err;
  auto [st, err] = platform::OwnershipOf(dir, true);
  if (err) return err;
  if (!st.IsDir) return platform::NotAFolder("mkdir", dir);
  const bool sharedBySystem = st.OwnedBySystem && st.Sticky;
  if (!st.OwnedByProcess && !sharedBySystem) {
    return Refusal(dir, base::Format("belongs to another user (uid %d)", st.Owner));
  }
  if (st.OthersMayWrite && !st.Sticky) return Refusal(dir, "can be written by other users");
  return {};
}

// "backup" or "thumbnail": made here, never through a link, and closed to everyone else.
base::Error CheckOwnFolder(const std::string& dir) {
  if (base::Error err = platform::MakeFolder(dir, kPrivate)) return err;
  auto [st, err] = platform::OwnershipOf(dir, false);
  if (err) return err;
  if (st.IsLink) return Refusal(dir, "is a link");
  if (!st.IsDir) return platform::NotAFolder("mkdir", dir);
  if (!st.OwnedByProcess) return Refusal(dir, base::Format("belongs to another user (uid %d)", st.Owner));
  if (st.OthersMayAccess) return platform::SetMode(dir, kPrivate);
  return {};
}

uint64_t RandomStart() {
  std::random_device random;
  return static_cast<uint64_t>(random()) << 32 | random();
}

}  // namespace

CacheFolder::CacheFolder(std::string root, Notify notify)
    : root_(std::move(root)),
      backupDir_(base::SlashJoin({root_, "backup"})),
      thumbnailDir_(base::SlashJoin({root_, "thumbnail"})),
      notify_(std::move(notify)),
      nextTag_(RandomStart()) {}

std::string CacheFolder::BackupPath(const std::string& name) const { return base::SlashJoin({backupDir_, name}); }

std::string CacheFolder::ThumbnailPath(const std::string& name) const { return base::SlashJoin({thumbnailDir_, name}); }

// A failure is checked again at the next use (a full disk or a missing parent may pass), but told once.
base::Error CacheFolder::Prepare() const {
  base::MutexLock lock(mu_);
  if (prepared_) return {};
  base::Error err = CheckRoot(root_);
  if (!err) err = CheckOwnFolder(backupDir_);
  if (!err) err = CheckOwnFolder(thumbnailDir_);
  if (!err) {
    prepared_ = true;
  } else if (err.Message() != lastTold_) {
    lastTold_ = err.Message();
    if (notify_) notify_(Severity::Error, "[cache] !!! " + err.Message());
  }
  return err;
}

uint64_t CacheFolder::NextBackupTag() const {
  uint64_t tag = 0;
  while (tag == 0) tag = nextTag_.fetch_add(1);
  return tag;
}

}  // namespace store
