#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "cfg/cfg.h"
#include "log/log.h"
#include "task/cache_folder.h"
#include "task/cache_name.h"
#include "util/format.h"
#include "util/fs.h"
#include "util/path.h"

namespace task {

namespace {

constexpr mode_t kPrivate = 0700;

util::Error Refusal(const std::string& dir, const std::string& why) {
  return util::Error::New(util::Format("cache folder %s %s: refusing to keep backups or thumbnails there", dir, why));
}

// The folder the configuration names: it may be reached through a link the user chose, and may be shared
// when only owners can remove what lies in it.
util::Error CheckRoot(const std::string& dir) {
  if (util::Error err = util::fs::MkdirAll(dir, kPrivate)) return err;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return util::PathError("stat", dir, errno);
  if (!S_ISDIR(st.st_mode)) return util::PathError("mkdir", dir, ENOTDIR);
  const bool sharedBySystem = st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0;
  if (st.st_uid != ::geteuid() && !sharedBySystem) {
    return Refusal(dir, util::Format("belongs to another user (uid %d)", static_cast<int64_t>(st.st_uid)));
  }
  if ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0) return Refusal(dir, "can be written by other users");
  return {};
}

// "backup" or "thumbnail": made here, never through a link, and closed to everyone else.
util::Error CheckOwnFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), kPrivate) != 0 && errno != EEXIST) return util::PathError("mkdir", dir, errno);
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return util::PathError("lstat", dir, errno);
  if (S_ISLNK(st.st_mode)) return Refusal(dir, "is a link");
  if (!S_ISDIR(st.st_mode)) return util::PathError("mkdir", dir, ENOTDIR);
  if (st.st_uid != ::geteuid()) {
    return Refusal(dir, util::Format("belongs to another user (uid %d)", static_cast<int64_t>(st.st_uid)));
  }
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), kPrivate) != 0) return util::PathError("chmod", dir, errno);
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
  } else if (err.message() != lastLogged) {
    lastLogged = err.message();
    logging::Error("[cache] !!! %v", err);
  }
  return err;
}

}  // namespace task
