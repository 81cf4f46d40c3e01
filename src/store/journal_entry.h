#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace store {

// A committed compression in place, as the journal keeps it so that its undo outlives the process.
struct JournalEntry {
  std::string Backup;      // the backup's file name in the backup folder; names the entry
  std::string ImagePath;   // where the untouched image goes back to
  std::string OutputPath;  // where the compressed file lies: the image's own path or a sibling of it
  int64_t OriginalSize = 0;
  uint32_t OriginalMode = 0;   // the image file's permission bits
  int64_t CompressedSize = 0;  // with CompressedModNs: the file zorv left at OutputPath
  int64_t CompressedModNs = 0;
  int64_t TimeNs = 0;  // when it was committed, since the epoch
};

// One line of the journal: a compression committed, or its entry closed (the backup put back, or
// dropped at the user's word).
struct JournalRecord {
  enum class Event { Compressed, Restored, Forgotten };
  Event Kind = Event::Compressed;
  JournalEntry Entry;  // whole for Compressed; only `Backup` and `TimeNs` otherwise
};

// The one way an entry is made: the compression's backup, where the untouched image goes back, where the
// compressed file lies, the image as it was and the file the compression left at the output.
JournalEntry MakeEntry(std::string backup, std::string imagePath, std::string outputPath,
                       const platform::FileStamp& original, const platform::FileStamp& left);

// True while the file at the entry's output is the one its compression left (same size and modification
// time).
bool OutputStillAsLeft(const JournalEntry& entry);

// True when the entry names only what zorv makes: an absolute, clean image path, an output that is the
// image itself or its WebP sibling, and a backup name made for that image.
bool IsSoundEntry(const JournalEntry& entry);

// The record as one line ending in a line feed, with a checksum, so that a line cut short by a crash
// or garbled later is recognised.
std::string EncodeRecord(const JournalRecord& record);
// The record of a line without its line feed; nothing when the line is damaged in any way.
std::optional<JournalRecord> DecodeRecord(std::string_view line);

}  // namespace store
