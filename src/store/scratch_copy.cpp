#include "store/scratch_copy.h"

#include <random>
#include <utility>

#include "base/path.h"
#include "store/errors.h"

namespace store {

namespace {

constexpr std::size_t kRandomLetters = 6;

std::string RandomLetters() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(std::random_device{}());
  std::string letters;
  for (std::size_t i = 0; i < kRandomLetters; ++i) letters += kLetters[random() % (sizeof kLetters - 1)];
  return letters;
}

}  // namespace

// Named in the record first: the folder is zorv's own from the moment it exists. The creation itself
// decides that nobody else has the name.
base::Error ScratchCopy::MakeFolder() {
  const std::string parent = base::DirName(target_);
  for (int attempt = 0;; ++attempt) {
    const std::string folder = base::JoinPath({parent, ".zorv-" + RandomLetters()});
    if (base::Error err = record_->Add(folder)) return err;
    base::Error err = platform::CreateNewFolder(folder, 0700);
    if (!err) {
      folder_ = folder;
      path_ = base::JoinPath({folder, base::BaseName(target_)});
      return {};
    }
    record_->Remove(folder);
    // Another name is tried only when the random one was taken.
    if (!platform::Occupied(folder) || attempt == 100) return err;
  }
}

void ScratchCopy::RemoveFolder() {
  if (folder_.empty()) return;
  // A folder that cannot be removed stays recorded, for the next start.
  if (!platform::RemoveTree(folder_)) record_->Remove(folder_);
  folder_.clear();
}

std::pair<ScratchCopy, base::Error> ScratchCopy::Create(ScratchRecord& record, platform::File& source,
                                                        const std::string& target) {
  ScratchCopy copy(record, target);
  if (base::Error err = copy.MakeFolder()) return {std::move(copy), err};
  auto [file, createErr] = platform::File::CreateNew(copy.path_, 0600);
  if (createErr) return {std::move(copy), createErr};
  return {std::move(copy), file.WriteAllOf(source)};
}

std::pair<ScratchCopy, base::Error> ScratchCopy::CreateEmpty(ScratchRecord& record, const std::string& target) {
  ScratchCopy copy(record, target);
  if (base::Error err = copy.MakeFolder()) return {std::move(copy), err};
  return {std::move(copy), platform::File::CreateNew(copy.path_, 0666).second};
}

ScratchCopy::ScratchCopy(ScratchCopy&& other) noexcept
    : record_(other.record_),
      target_(std::move(other.target_)),
      folder_(std::exchange(other.folder_, "")),
      path_(std::move(other.path_)) {}

ScratchCopy::~ScratchCopy() { RemoveFolder(); }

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
    if (base::Error err = file.SetTimes(*look.ModTimeNs, look.AccessTimeNs)) return err;
  }
  // Durable before it takes the target's name, so a power loss never leaves an empty file there.
  return file.Sync();
}

base::Error ScratchCopy::Place(Replace how) {
  if (how == Replace::Never) {
    base::Error err = platform::RenameNoReplace(path_, target_);
    if (err) return platform::Occupied(target_) ? AlreadyExists(target_) : err;
  } else if (base::Error err = platform::Rename(path_, target_)) {
    return err;
  }
  RemoveFolder();
  return {};
}

}  // namespace store
