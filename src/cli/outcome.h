#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What `zorv compress` says about each image and about the whole run, for a person (one line of text)
// or a script (one JSON object per line). Pure.
namespace cli {

// How one image's compression ended.
struct Outcome {
  // NotSmaller and Kept leave the image as it was: a result not smaller, or one not good enough.
  enum class Kind { Compressed, NotSmaller, Kept, AlreadyCompressed, Failed, Interrupted };
  Kind What = Kind::Failed;
  std::string Path{};
  int64_t OriginalSize = 0;
  int64_t CompressedSize = 0;     // Compressed only
  std::string Output{};           // Compressed only: the compressed file, when it is not Path
  std::string Reason{};           // Failed, NotSmaller and Kept, in words
  std::optional<double> Score{};  // Compressed, when measured: the result's SSIMULACRA2 score
};

// The outcomes so far, counted.
struct Totals {
  int64_t Images = 0;  // to be reported in all
  int64_t Compressed = 0;
  int64_t NotSmaller = 0;
  int64_t Kept = 0;
  int64_t AlreadyCompressed = 0;
  int64_t Failed = 0;
  int64_t Interrupted = 0;
  int64_t OriginalBytes = 0;  // of the compressed images, before
  int64_t CompressedBytes = 0;

  void Add(const Outcome& outcome);
  int64_t Reported() const;
  int64_t Saved() const { return OriginalBytes - CompressedBytes; }
};

// "1.5 MB", "812.0 KB", "96 B": powers of 1024, one decimal above bytes.
std::string HumanSize(int64_t bytes);

// "/a/b.png: 1.5 MB → 1.1 MB, saved 409.6 KB (26.7%), score 84.2 (very high)", "/a/c.png: not smaller: kept as it was",
// ...; no line feed. Paths and reasons are escaped as the log escapes them, so a file name cannot split a line.
std::string TextLine(const Outcome& outcome);
// {"path":P,"status":S,"originalSize":N[,"compressedSize":N,"output":P[,"score":D]][,"reason":R]}, the reason of an
// image kept as it was too, S being
// "compressed", "not_smaller", "kept", "already_compressed", "failed" or "interrupted"; no line feed.
std::string JSONLine(const Outcome& outcome);

// "3 images: 2 compressed, 1 not smaller, 0 failed; saved 1.2 MB of 3.4 MB (35.3%) in 2.5s" (with ", N kept
// as they were" after the images not smaller when some were kept for another reason), behind
// "interrupted: " when the run was; images never started are counted as not started.
std::string TotalsText(const Totals& totals, std::chrono::nanoseconds elapsed, bool interrupted);
// {"images":N,"compressed":N,"notSmaller":N,"kept":N,"alreadyCompressed":N,"failed":N,"interrupted":N,
// "notStarted":N,"originalSize":N,"compressedSize":N,"saved":N,"milliseconds":N,"stopped":B}.
std::string TotalsJSON(const Totals& totals, std::chrono::nanoseconds elapsed, bool interrupted);

// "12/200 done, saved 3.4 MB, about 20s left" for the progress line.
std::string ProgressText(const Totals& totals, std::chrono::nanoseconds elapsed);

}  // namespace cli
