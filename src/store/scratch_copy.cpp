#include "store/scratch_copy.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <utility>

#include "platform/files.h"
#include "base/path.h"

namespace store {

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

void RemoveScratchLeftovers(const std::vector<std::string>& folders, int64_t startedNs, const Notify& notify) {
  for (const std::string& folder : folders) {
    auto [entries, err] =
        platform::ReadDir(folder, [](std::string_view name, platform::EntryKind) { return IsScratchName(name); });
    for (const platform::DirEntry& entry : entries) {
      if (!entry.StatusRead || entry.StatusError || !entry.Status.IsRegular) continue;
      if (entry.Status.Info.ModTimeNs >= startedNs) continue;
      const std::string path = base::JoinPath({folder, entry.Name});
      if (!platform::RemoveFile(path) && notify) {
        notify(Severity::Info, "[task] removed " + path + ", left by a compression that never ended");
      }
    }
  }
}

namespace {

// A new file named "." + the target's name + ".zorv-" + six random letters or digits, in the target's
// folder; the creation itself decides that nobody else has the name.
std::pair<std::string, base::Error> CreateScratch(const std::string& target, unsigned mode) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(std::random_device{}());
  const std::string stem =
      base::JoinPath({base::DirName(target), "." + base::BaseName(target).substr(0, kMaxNameInScratch)}) +
      std::string(kScratchMark);
  for (int attempt = 0;; ++attempt) {
    std::string path = stem;
    for (std::size_t i = 0; i < kScratchSuffix; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    base::Error err = platform::File::CreateNew(path, mode).second;
    if (!err) return {std::move(path), base::Error()};
    // Another name is tried only when the random one was taken.
    if (!platform::Occupied(path) || attempt == 100) return {std::string(), err};
  }
}

}  // namespace

std::pair<ScratchCopy, base::Error> ScratchCopy::Create(platform::File& source, const std::string& target) {
  auto [path, err] = CreateScratch(target, 0600);
  ScratchCopy copy(std::move(path), target);
  if (err) return {std::move(copy), err};
  auto [file, openErr] = platform::File::Create(copy.path_, 0600);
  if (openErr) return {std::move(copy), openErr};
  return {std::move(copy), file.WriteAllOf(source)};
}

std::pair<ScratchCopy, base::Error> ScratchCopy::CreateEmpty(const std::string& target) {
  auto [path, err] = CreateScratch(target, 0666);
  return {ScratchCopy(std::move(path), target), err};
}

ScratchCopy::ScratchCopy(ScratchCopy&& other) noexcept
    : path_(std::exchange(other.path_, "")), target_(std::move(other.target_)) {}

ScratchCopy::~ScratchCopy() {
  // A copy that cannot be removed is swept up at the next start (RemoveScratchLeftovers).
  if (!path_.empty()) (void)platform::RemoveFile(path_);
}

base::Error ScratchCopy::Finish(const FileLook& look) {
  auto [file, openErr] = platform::File::OpenNoLink(path_);
  if (openErr) return openErr;
  // Owner first: changing it clears the set-user and set-group bits that the mode may then give.
  if (look.Owner) {
    if (base::Error err = file.SetOwnerWherePermitted(look.Owner->first, look.Owner->second)) return err;
  }
  if (look.Mode) {
    if (base::Error err = file.SetMode(*look.Mode)) return err;
  }
  if (look.ModTimeNs) {
    if (base::Error err = file.SetModTime(*look.ModTimeNs)) return err;
  }
  // Durable before it takes the target's name, so a power loss never leaves an empty file there.
  return file.Sync();
}

base::Error ScratchCopy::Place(Replace how) {
  if (how == Replace::Never) {
    base::Error err = platform::RenameNoReplace(path_, target_);
    if (err) return platform::Occupied(target_) ? base::Error::New(target_ + " already exists") : err;
  } else if (base::Error err = platform::Rename(path_, target_)) {
    return err;
  }
  path_.clear();
  return {};
}

}  // namespace store
