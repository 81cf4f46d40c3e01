#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace task {

// A committed compression in place, as the journal keeps it so that its undo outlives the process.
struct HistoryEntry {
  std::string backup;      // the backup's file name in the backup folder; names the entry
  std::string imagePath;   // where the untouched image goes back to
  std::string outputPath;  // where the compressed file lies: the image's own path or a sibling of it
  int64_t originalSize = 0;
  uint32_t originalMode = 0;   // the image file's permission bits
  int64_t compressedSize = 0;  // with compressedModNs: the file zorv left at outputPath
  int64_t compressedModNs = 0;
  int64_t timeNs = 0;  // when it was committed, since the epoch
};

// One line of the journal: a compression committed, or its entry closed (the backup put back, or
// dropped at the user's word).
struct JournalRecord {
  enum class Kind { Compressed, Restored, Forgotten };
  Kind kind = Kind::Compressed;
  HistoryEntry entry;  // whole for Compressed; only `backup` and `timeNs` otherwise
};

// The record as one line ending in a line feed, with a checksum, so that a line cut short by a crash
// or garbled later is recognised.
std::string EncodeRecord(const JournalRecord& record);
// The record of a line without its line feed; nothing when the line is damaged in any way.
std::optional<JournalRecord> DecodeRecord(std::string_view line);

}  // namespace task
