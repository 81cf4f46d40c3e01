#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace store {

// A committed compression, as the journal keeps it so that its undo outlives the process: one in place,
// whose backup holds the untouched image, or one into another folder, whose output is zorv's own while it
// stays as it was written.
struct JournalEntry {
  std::string Backup;      // the backup's file name in the backup folder; empty for an output elsewhere
  std::string ImagePath;   // where the untouched image is, or goes back to
  std::string OutputPath;  // where the compressed file lies: the image's own path, a sibling, or elsewhere
  int64_t OriginalSize = 0;
  uint32_t OriginalMode = 0;     // the image file's permission bits
  int64_t OriginalModNs = 0;     // the image file's times, which a restore gives back; 0 when not known
  int64_t OriginalAccessNs = 0;  // (journals of earlier versions)
  int64_t CompressedSize = 0;    // with CompressedModNs: the file zorv left at OutputPath
  int64_t CompressedModNs = 0;
  int64_t TimeNs = 0;  // when it was committed, since the epoch
};

// What names an entry in the journal: its backup, or "@" and the output for an output elsewhere (a
// backup name never starts so).
std::string KeyOf(const JournalEntry& entry);

// One line of the journal: a compression committed, or its entry closed (the backup put back or the
// output deleted, or the backup dropped at the user's word).
struct JournalRecord {
  enum class Event { Compressed, Restored, Forgotten };
  Event Kind = Event::Compressed;
  JournalEntry Entry;  // whole for Compressed; otherwise only `TimeNs`, and the entry's key in `Backup`
};

// The one way an entry is made: the compression's backup, where the untouched image goes back, where the
// compressed file lies, the image as it was and the file the compression left at the output.
JournalEntry MakeEntry(std::string backup, std::string imagePath, std::string outputPath,
                       const platform::FileStamp& original, const platform::FileStamp& left);

// True while the file at the entry's output is the one its compression left (same size and modification
// time).
bool OutputStillAsLeft(const JournalEntry& entry);

// True when the entry names only what zorv makes: an absolute, clean image path; in place, an output that
// is the image itself or its WebP sibling and a backup name made for that image; elsewhere, an absolute,
// clean output of the image's name (or its WebP sibling's) that is not the image.
bool IsSoundEntry(const JournalEntry& entry);

// The record as one line ending in a line feed, with a checksum, so that a line cut short by a crash
// or garbled later is recognised.
std::string EncodeRecord(const JournalRecord& record);
// The record of a line without its line feed; nothing when the line is damaged in any way.
std::optional<JournalRecord> DecodeRecord(std::string_view line);

}  // namespace store
