/*
 * Converts journal entries to and from single lines of tab-separated text, and judges whether an
 * entry can be acted on. EncodeRecord escapes the names and ends the line in a checksum;
 * DecodeRecord verifies that checksum before it looks at the fields. Decoding proves only that a
 * line is intact and well formed, so the journal's reader calls IsSoundEntry on compressions
 * afterwards, and OutputStillAsLeft compares an entry with the disk.
 */
#include "store/journal_entry.h"

#include <zlib.h>

#include <charconv>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "store/cache_name.h"
#include "store/record_text.h"

namespace store {

namespace {

constexpr char kSeparator = '\t';

// The whole field must be the number: "12x" fails because parsing stops before the end, and a
// value too large for the type fails through ec.
template <class Number>
bool ParseNumber(std::string_view text, Number& out, int base = 10) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The hex digits carry no leading zeros, so a CRC of 0xbeef is written "beef". DecodeRecord
// compares the text, not the number, so a padded form would be refused.
std::string Checksum(std::string_view text) {
  const uLong crc = ::crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  char hex[9];
  const auto end = std::to_chars(hex, hex + sizeof hex, static_cast<uint32_t>(crc), 16).ptr;
  return std::string(hex, end);
}

// Empty fields are kept, as an output elsewhere has an empty backup field: "a", two tabs and "b"
// give three fields. There is at least one field even for an empty line, and the fields are views
// into line.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(kSeparator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

char KindLetter(JournalRecord::Event kind) {
  switch (kind) {
    case JournalRecord::Event::Compressed: return 'C';
    case JournalRecord::Event::Restored: return 'R';
    case JournalRecord::Event::Forgotten: return 'F';
  }
  return '?';
}

}  // namespace

// TimeNs is not set here: Journal::RecordCompressed stamps it when it journals the entry.
JournalEntry MakeEntry(std::string backup, std::string imagePath, std::string outputPath,
                       const platform::FileStamp& original, const platform::FileStamp& left) {
  JournalEntry entry;
  entry.Backup = std::move(backup);
  entry.ImagePath = std::move(imagePath);
  entry.OutputPath = std::move(outputPath);
  entry.OriginalSize = original.Size;
  entry.OriginalMode = original.Mode;
  entry.OriginalModNs = original.ModTimeNs;
  entry.OriginalAccessNs = original.AccessTimeNs;
  entry.CompressedSize = left.Size;
  entry.CompressedModNs = left.ModTimeNs;
  return entry;
}

// Only size and modification time are compared, not the content. A file that cannot be examined,
// such as a deleted one, counts as changed.
bool OutputStillAsLeft(const JournalEntry& entry) {
  auto [stamp, err] = platform::StampOf(entry.OutputPath);
  return !err && stamp.Size == entry.CompressedSize && stamp.ModTimeNs == entry.CompressedModNs;
}

// An output elsewhere has no backup to name it, so its path serves as key. The "@" keeps it apart
// from backup names, which never start with that character.
std::string KeyOf(const JournalEntry& entry) { return entry.Backup.empty() ? "@" + entry.OutputPath : entry.Backup; }

namespace {

bool IsAbsoluteAndClean(const std::string& path) { return base::IsAbsolutePath(path) && base::CleanPath(path) == path; }

// An output is named after its image, with the suffix of the format it was converted to, if any.
bool IsOutputNameOf(const std::string& output, const std::string& image) {
  for (const char* suffix : {"", ".webp", ".avif"}) {
    if (output == image + suffix) return true;
  }
  return false;
}

}  // namespace

bool IsSoundEntry(const JournalEntry& entry) {
  if (!IsAbsoluteAndClean(entry.ImagePath)) return false;
  if (entry.Backup.empty()) {
    // Only the last path parts are compared, as the output may lie in another folder:
    // /out/a.png.webp is accepted for /in/a.png.
    return IsAbsoluteAndClean(entry.OutputPath) && entry.OutputPath != entry.ImagePath &&
           IsOutputNameOf(base::BaseName(entry.OutputPath), base::BaseName(entry.ImagePath));
  }
  uint64_t tag = 0;
  // In place, the full paths must agree, which ties the output to the image's folder. The backup's
  // name must be the one derived from the image path, so it cannot lead out of the backup folder;
  // its tag is not needed.
  return IsOutputNameOf(entry.OutputPath, entry.ImagePath) && IsBackupNameOf(entry.Backup, entry.ImagePath, tag);
}

// C time backup originalSize originalMode compressedSize compressedModNs imagePath outputPath originalModNs
//   originalAccessNs checksum, for a compression in place (a journal of earlier versions ends each C line
//   at outputPath), and O likewise with an empty backup for an output elsewhere;
// R time key checksum, and likewise F.
std::string EncodeRecord(const JournalRecord& record) {
  const JournalEntry& e = record.Entry;
  // Only a compression can be an 'O' line. When an output elsewhere is closed, its "@" key stands
  // in the backup field of an ordinary R or F line.
  const bool elsewhere = record.Kind == JournalRecord::Event::Compressed && e.Backup.empty();
  std::string line(1, elsewhere ? 'O' : KindLetter(record.Kind));
  const auto add = [&line](std::string_view field) {
    line += kSeparator;
    line += field;
  };
  add(std::to_string(e.TimeNs));
  // Names must be escaped, since a raw tab would split the field and a raw line feed would end the
  // record early.
  add(EscapeField(e.Backup));
  if (record.Kind == JournalRecord::Event::Compressed) {
    char mode[12];
    add(std::to_string(e.OriginalSize));
    // The mode is written in octal and read back with base 8: 0644 becomes "644".
    add(std::string_view(mode, std::to_chars(mode, mode + sizeof mode, e.OriginalMode, 8).ptr - mode));
    add(std::to_string(e.CompressedSize));
    add(std::to_string(e.CompressedModNs));
    add(EscapeField(e.ImagePath));
    add(EscapeField(e.OutputPath));
    add(std::to_string(e.OriginalModNs));
    add(std::to_string(e.OriginalAccessNs));
  }
  // The checksum is computed before add appends its separator, so it covers just what precedes the
  // last tab, the same part DecodeRecord checks.
  add(Checksum(line));
  return line + '\n';
}

std::optional<JournalRecord> DecodeRecord(std::string_view line) {
  const std::size_t last = line.rfind(kSeparator);
  if (last == std::string_view::npos || Checksum(line.substr(0, last)) != line.substr(last + 1)) return std::nullopt;
  const std::vector<std::string_view> fields = Split(line.substr(0, last));
  JournalRecord record;
  JournalEntry& e = record.Entry;
  // The checksum is already cut off and not counted: 9 fields end at the output path, 11 add the
  // original's two times.
  const bool compressed = fields[0] == "C" && (fields.size() == 9 || fields.size() == 11);
  const bool elsewhere = fields[0] == "O" && fields.size() == 11;
  if (compressed || elsewhere) {
    record.Kind = JournalRecord::Event::Compressed;
  } else if ((fields[0] == "R" || fields[0] == "F") && fields.size() == 3) {
    record.Kind = fields[0] == "R" ? JournalRecord::Event::Restored : JournalRecord::Event::Forgotten;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> backup = base::PercentDecode(fields[2]);
  // The backup field must be empty for an 'O' line and filled for the others, where it holds a
  // backup name or a key.
  if (!ParseNumber(fields[1], e.TimeNs) || !backup || backup->empty() != elsewhere) return std::nullopt;
  e.Backup = std::move(*backup);
  if (record.Kind != JournalRecord::Event::Compressed) return record;
  // A line of 9 fields leaves both times at the entry's defaults.
  if (fields.size() == 11 &&
      (!ParseNumber(fields[9], e.OriginalModNs) || !ParseNumber(fields[10], e.OriginalAccessNs))) {
    return std::nullopt;
  }
  std::optional<std::string> image = base::PercentDecode(fields[7]);
  std::optional<std::string> output = base::PercentDecode(fields[8]);
  if (!ParseNumber(fields[3], e.OriginalSize) || !ParseNumber(fields[4], e.OriginalMode, 8) ||
      !ParseNumber(fields[5], e.CompressedSize) || !ParseNumber(fields[6], e.CompressedModNs) || !image || !output ||
      image->empty() || output->empty()) {
    return std::nullopt;
  }
  e.ImagePath = std::move(*image);
  e.OutputPath = std::move(*output);
  return record;
}

}  // namespace store
