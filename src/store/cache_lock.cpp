#include "store/cache_lock.h"

#include "base/path.h"
#include "store/errors.h"

namespace store {

namespace {

// A holder's text is a few words; anything longer was not written by a zorv.
constexpr std::size_t kLongestHolder = 256;

std::string LockPath(const CacheFolder& cache) { return base::JoinPath({cache.Root(), "lock"}); }

}  // namespace

base::Error CacheLock::Take(const CacheFolder& cache) {
  base::MutexLock lock(mu_);
  auto [lockFile, lockErr] = platform::File::Lock(LockPath(cache), 0600);
  if (lockErr) return lockErr.Is(platform::ErrorLockHeld) ? ErrorCacheInUse : lockErr;
  if (base::Error err = lockFile.CheckPrivate()) return err;
  if (base::Error err = lockFile.Truncate(0)) return err;
  file_ = std::move(lockFile);
  return {};
}

base::Error CacheLock::SayHolder(std::string_view who) {
  base::MutexLock lock(mu_);
  return file_.Write(who);
}

// Read as everything in the cache folder: no link followed, only a file of this user's.
std::string CacheHolder(const CacheFolder& cache) {
  auto [file, openErr] = platform::File::OpenPrivate(LockPath(cache));
  if (openErr) return "";
  std::string text(kLongestHolder + 1, '\0');
  auto [size, readErr] = file.Read(text.data(), text.size());
  if (readErr || size > kLongestHolder) return "";
  text.resize(size);
  return text;
}

}  // namespace store
