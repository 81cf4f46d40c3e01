#include "task/cache_folder.h"

#include <mutex>

#include "cfg/cfg.h"
#include "log/log.h"
#include "platform/files.h"
#include "task/cache_name.h"
#include "util/format.h"
#include "util/path.h"

namespace task {

namespace {

constexpr unsigned kPrivate = 0700;

util::Error Refusal(const std::string& dir, const std::string& why) {
  return util::Error::New(util::Format("cache folder %s %s: refusing to keep backups or thumbnails there", dir, why));
}

// The folder the configuration names: it may be reached through a link the user chose, and may be shared
// when only owners can remove what lies in it.
util::Error CheckRoot(const std::string& dir) {
  if (util::Error err = util::fs::MkdirAll(dir, kPrivate)) return err;
  auto [st, err] = util::fs::OwnershipOf(dir, true);
  if (err) return err;
  if (!st.IsDir) return util::fs::NotAFolder("mkdir", dir);
  const bool sharedBySystem = st.OwnedBySystem && st.Sticky;
  if (!st.OwnedByProcess && !sharedBySystem) {
    return Refusal(dir, util::Format("belongs to another user (uid %d)", st.Owner));
  }
  if (st.OthersMayWrite && !st.Sticky) return Refusal(dir, "can be written by other users");
  return {};
}

// "backup" or "thumbnail": made here, never through a link, and closed to everyone else.
util::Error CheckOwnFolder(const std::string& dir) {
  if (util::Error err = util::fs::MakeFolder(dir, kPrivate)) return err;
  auto [st, err] = util::fs::OwnershipOf(dir, false);
  if (err) return err;
  if (st.IsLink) return Refusal(dir, "is a link");
  if (!st.IsDir) return util::fs::NotAFolder("mkdir", dir);
  if (!st.OwnedByProcess) return Refusal(dir, util::Format("belongs to another user (uid %d)", st.Owner));
  if (st.OthersMayAccess) return util::fs::SetMode(dir, kPrivate);
  return {};
}

util::Error Check(const std::string& root) {
  if (util::Error err = CheckRoot(root)) return err;
  if (util::Error err = CheckOwnFolder(BackupDir())) return err;
  return CheckOwnFolder(ThumbnailDir());
}

}  // namespace

// A failure is checked again at the next use (a full disk or a missing parent may pass), but logged once.
util::Error PrepareCache() {
  static std::mutex mu;
  static std::string preparedRoot;  // guarded by mu, as is the text last logged
  static std::string lastLogged;
  std::scoped_lock lock(mu);
  const std::string root = cfg::CFG.CacheDir;
  if (root == preparedRoot) return {};
  util::Error err = Check(root);
  if (!err) {
    preparedRoot = root;
  } else if (err.Message() != lastLogged) {
    lastLogged = err.Message();
    logging::Error("[cache] !!! %v", err);
  }
  return err;
}

}  // namespace task
