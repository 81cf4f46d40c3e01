#include "task/image_files.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <utility>

#include "log/log.h"
#include "platform/files.h"
#include "util/files.h"
#include "util/path.h"

namespace task {

namespace {

// Long enough to recognise the image a left-over copy belongs to, short enough for any file name limit.
constexpr std::size_t kMaxNameInScratch = 100;
constexpr std::string_view kScratchMark = ".zorv-";
constexpr std::size_t kScratchSuffix = 6;  // random letters and digits

// "." + a name + ".zorv-" + six letters or digits: what a ScratchCopy is made as.
bool IsScratchName(std::string_view name) {
  if (name.size() < 1 + 1 + kScratchMark.size() + kScratchSuffix || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kScratchSuffix);
  const bool random =
      std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  return random && name.substr(name.size() - kScratchSuffix - kScratchMark.size(), kScratchMark.size()) == kScratchMark;
}

}  // namespace

void RemoveScratchLeftovers(const std::vector<std::string>& folders, int64_t startedNs) {
  for (const std::string& folder : folders) {
    auto [entries, err] =
        util::fs::ReadDir(folder, [](std::string_view name, util::fs::EntryKind) { return IsScratchName(name); });
    for (const util::fs::DirEntry& entry : entries) {
      if (!entry.StatusRead || entry.StatusError || !entry.Status.IsRegular) continue;
      if (entry.Status.Info.ModTimeNs >= startedNs) continue;
      const std::string path = util::path::Join({folder, entry.Name});
      if (!util::fs::RemoveFile(path)) logging::Info("[task] removed %v, left by a compression that never ended", path);
    }
  }
}

namespace {

// A new file named "." + the target's name + ".zorv-" + six random letters or digits, in the target's
// folder; the creation itself decides that nobody else has the name.
std::pair<std::string, util::Error> CreateScratch(const std::string& target, unsigned mode) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(std::random_device{}());
  const std::string stem =
      util::path::Join({util::path::Dir(target), "." + util::path::Base(target).substr(0, kMaxNameInScratch)}) +
      std::string(kScratchMark);
  for (int attempt = 0;; ++attempt) {
    std::string path = stem;
    for (std::size_t i = 0; i < kScratchSuffix; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    util::Error err = util::fs::File::CreateNew(path, mode).second;
    if (!err) return {std::move(path), util::Error()};
    // Another name is tried only when the random one was taken.
    if (!util::fs::Occupied(path) || attempt == 100) return {std::string(), err};
  }
}

}  // namespace

std::pair<ScratchCopy, util::Error> ScratchCopy::Create(util::fs::File& source, const std::string& target) {
  auto [path, err] = CreateScratch(target, 0600);
  ScratchCopy copy(std::move(path), target);
  if (err) return {std::move(copy), err};
  auto [file, openErr] = util::fs::File::Create(copy.path_, 0600);
  if (openErr) return {std::move(copy), openErr};
  return {std::move(copy), file.WriteAllOf(source)};
}

std::pair<ScratchCopy, util::Error> ScratchCopy::CreateEmpty(const std::string& target) {
  auto [path, err] = CreateScratch(target, 0666);
  return {ScratchCopy(std::move(path), target), err};
}

ScratchCopy::ScratchCopy(ScratchCopy&& other) noexcept
    : path_(std::exchange(other.path_, "")), target_(std::move(other.target_)) {}

ScratchCopy::~ScratchCopy() {
  // A copy that cannot be removed is swept up at the next start (RemoveScratchLeftovers).
  if (!path_.empty()) (void)util::fs::RemoveFile(path_);
}

util::Error ScratchCopy::Finish(const FileLook& look) {
  auto [file, openErr] = util::fs::File::OpenNoLink(path_);
  if (openErr) return openErr;
  // Owner first: changing it clears the set-user and set-group bits that the mode may then give.
  if (look.Owner) {
    if (util::Error err = file.SetOwnerWherePermitted(look.Owner->first, look.Owner->second)) return err;
  }
  if (look.Mode) {
    if (util::Error err = file.SetMode(*look.Mode)) return err;
  }
  if (look.ModTimeNs) {
    if (util::Error err = file.SetModTime(*look.ModTimeNs)) return err;
  }
  // Durable before it takes the target's name, so a power loss never leaves an empty file there.
  return file.Sync();
}

util::Error ScratchCopy::Place(Replace how) {
  if (how == Replace::Never) {
    util::Error err = util::fs::RenameNoReplace(path_, target_);
    if (err) return Occupied(target_) ? util::Error::New(target_ + " already exists") : err;
  } else if (util::Error err = util::fs::Rename(path_, target_)) {
    return err;
  }
  path_.clear();
  return {};
}

}  // namespace task
