/*
 * Turns the results of a compression run into text for people and JSON for scripts. Each Outcome
 * is worded by TextLine or JSONLine and counted by Totals::Add; the totals then feed the progress
 * line and the closing summary. Nothing here prints or locks: Report calls these functions while
 * holding its mutex and writes out what they return. The strings carry no line feed, so the caller
 * adds it.
 */
#include "cli/outcome.h"

#include <cmath>
#include <cstdlib>

#include "http/json_writer.h"
#include "log/escape.h"
#include "base/duration.h"
#include "base/format.h"
#include "base/text.h"

namespace cli {

namespace {

// A whole of zero gives 0 instead of a division by zero, as when no image was compressed and
// OriginalBytes is still 0. Otherwise 1 of 4 gives 25 percent.
std::string Percent(int64_t part, int64_t whole) {
  return base::OneDecimal(whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0) + "%";
}

// Whole seconds above ten seconds, tenths below: progress and totals need no more.
std::string Rounded(std::chrono::nanoseconds d) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  // Above the limit the value is rounded to the nearest second, 12.6 s giving 13 s. Below it, the
  // integer division cuts to tenths: 2470 ms / 100 * 100 is 2400 ms.
  if (d >= seconds(10)) return base::FormatDuration(std::chrono::round<seconds>(d));
  return base::FormatDuration(std::chrono::round<milliseconds>(d) / 100 * 100);
}

// How a score reads: what people see of the difference from the original.
const char* ScoreWord(double score) {
  // Tested from the top down, so a score on a limit gets the better word: 80 is "very high", 79.9
  // is "high".
  if (score >= 90) return "visually lossless";
  if (score >= 80) return "very high";
  if (score >= 70) return "high";
  if (score >= 50) return "medium";
  return "low";
}

// These names are what scripts read as "status", so changing one changes the output format. A new
// Kind needs a case here, in Totals::Add and in TextLine.
const char* StatusName(Outcome::Kind kind) {
  switch (kind) {
    case Outcome::Kind::Compressed: return "compressed";
    case Outcome::Kind::NotSmaller: return "not_smaller";
    case Outcome::Kind::Kept: return "kept";
    case Outcome::Kind::AlreadyCompressed: return "already_compressed";
    case Outcome::Kind::Failed: return "failed";
    case Outcome::Kind::Interrupted: return "interrupted";
  }
  // Reached only by a value outside the enum.
  return "failed";
}

}  // namespace

void Totals::Add(const Outcome& outcome) {
  switch (outcome.What) {
    case Outcome::Kind::Compressed:
      ++Compressed;
      // Bytes are summed for compressed images alone, so the saved size and its percentage say
      // nothing of images left as they were.
      OriginalBytes += outcome.OriginalSize;
      CompressedBytes += outcome.CompressedSize;
      break;
    case Outcome::Kind::NotSmaller: ++NotSmaller; break;
    case Outcome::Kind::Kept: ++Kept; break;
    case Outcome::Kind::AlreadyCompressed: ++AlreadyCompressed; break;
    case Outcome::Kind::Failed: ++Failed; break;
    case Outcome::Kind::Interrupted: ++Interrupted; break;
  }
}

// Every Kind has its own counter and Add raises exactly one, so this sum is the number of images
// reported so far. A counter left out of it would keep Report::Wait from ending.
int64_t Totals::Reported() const { return Compressed + NotSmaller + Kept + AlreadyCompressed + Failed + Interrupted; }

std::string HumanSize(int64_t bytes) {
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  // Sizes below 1024 either way are given exactly, without a decimal; negative ones come up when a
  // saving is negative.
  if (bytes < 1024 && bytes > -1024) return std::to_string(bytes) + " B";
  auto value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Decided on the rounded figure, so that it never reads "1024.0 KB".
  while (std::llabs(std::llround(value * 10)) >= 10240 && unit + 1 < std::size(kUnits)) {
    // For 1048575 bytes the value is 1023.999 KB, which rounds to 10240 tenths, so it moves on to
    // "1.0 MB"; 1048524 bytes round to 10239 tenths and stay at "1023.9 KB". Beyond TB there is no
    // unit to move to, and the figure just grows.
    value /= 1024;
    ++unit;
  }
  return base::OneDecimal(value) + " " + kUnits[unit];
}

std::string TextLine(const Outcome& outcome) {
  std::string line = logging::Escaped(outcome.Path) + ": ";
  switch (outcome.What) {
    case Outcome::Kind::Compressed:
      line += base::Format("%s → %s, saved %s (%s)", HumanSize(outcome.OriginalSize), HumanSize(outcome.CompressedSize),
                           HumanSize(outcome.OriginalSize - outcome.CompressedSize),
                           Percent(outcome.OriginalSize - outcome.CompressedSize, outcome.OriginalSize));
      // The score is optional: without a measurement the part is left out rather than shown as 0.
      if (outcome.Score) line += ", score " + base::OneDecimal(*outcome.Score) + " (" + ScoreWord(*outcome.Score) + ")";
      if (!outcome.Output.empty()) line += ", written to " + logging::Escaped(outcome.Output);
      break;
    case Outcome::Kind::NotSmaller:
    case Outcome::Kind::Kept: line += logging::Escaped(outcome.Reason); break;
    case Outcome::Kind::AlreadyCompressed: line += "compressed by zorv before: kept as it is"; break;
    case Outcome::Kind::Failed: line += logging::Escaped(outcome.Reason); break;
    case Outcome::Kind::Interrupted: line += "interrupted: kept as it was"; break;
  }
  return line;
}

std::string JSONLine(const Outcome& outcome) {
  std::string line;
  http::JSONWriter json(line);
  json.BeginObject();
  json.Field("path", outcome.Path);
  json.Field("status", StatusName(outcome.What));
  json.Field("originalSize", outcome.OriginalSize);
  // The other kinds leave CompressedSize at its default of 0, which a script could take for a real
  // size, so the field is written for compressed images only.
  if (outcome.What == Outcome::Kind::Compressed) {
    json.Field("compressedSize", outcome.CompressedSize);
    // An empty Output means the result is at Path itself. Scripts get the path spelled out, while
    // the text line leaves it unsaid.
    json.Field("output", outcome.Output.empty() ? outcome.Path : outcome.Output);
    if (outcome.Score) json.DecimalField("score", *outcome.Score);
  }
  if (!outcome.Reason.empty()) json.Field("reason", outcome.Reason);
  json.EndObject();
  return line;
}

std::string TotalsText(const Totals& totals, std::chrono::nanoseconds elapsed, bool interrupted) {
  std::string text = interrupted ? "interrupted: " : "";
  text += base::Format("%d images: %d compressed, %d not smaller", totals.Images, totals.Compressed, totals.NotSmaller);
  if (totals.Kept > 0) text += base::Format(", %d kept as they were", totals.Kept);
  text += base::Format(", %d failed", totals.Failed);
  if (totals.AlreadyCompressed > 0) text += base::Format(", %d compressed before", totals.AlreadyCompressed);
  // Joins the images never reported with those reported as interrupted. Of 10 images with 7
  // reported, 2 of them interrupted, 10 - 7 + 2 = 5 were not done, and the listed counts add up to
  // 10 again.
  if (const int64_t stopped = totals.Images - totals.Reported() + totals.Interrupted; stopped > 0) {
    text += base::Format(", %d not done", stopped);
  }
  text += base::Format("; saved %s of %s (%s) in %s", HumanSize(totals.Saved()), HumanSize(totals.OriginalBytes),
                       Percent(totals.Saved(), totals.OriginalBytes), Rounded(elapsed));
  return text;
}

std::string TotalsJSON(const Totals& totals, std::chrono::nanoseconds elapsed, bool interrupted) {
  std::string line;
  http::JSONWriter json(line);
  json.BeginObject();
  json.Field("images", totals.Images);
  json.Field("compressed", totals.Compressed);
  json.Field("notSmaller", totals.NotSmaller);
  json.Field("kept", totals.Kept);
  json.Field("alreadyCompressed", totals.AlreadyCompressed);
  json.Field("failed", totals.Failed);
  json.Field("interrupted", totals.Interrupted);
  // Kept apart from "interrupted" here, unlike in the text: the same run gives 2 interrupted and 3
  // not started.
  json.Field("notStarted", totals.Images - totals.Reported());
  json.Field("originalSize", totals.OriginalBytes);
  json.Field("compressedSize", totals.CompressedBytes);
  json.Field("saved", totals.Saved());
  json.Field("milliseconds", std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  json.Key("stopped");
  json.Bool(interrupted);
  json.EndObject();
  return line;
}

std::string ProgressText(const Totals& totals, std::chrono::nanoseconds elapsed) {
  const int64_t done = totals.Reported();
  std::string text = base::Format("%d/%d done, saved %s", done, totals.Images, HumanSize(totals.Saved()));
  // The guard avoids dividing by zero before the first result and drops the estimate after the
  // last.
  if (done > 0 && done < totals.Images) {
    // Assumes the remaining images take as long on average as the finished ones: 20 of 100 done in
    // 10 s leaves 10 s * 80 / 20 = 40 s. Multiplying first keeps the integer division from losing
    // precision.
    text += ", about " + Rounded(elapsed * (totals.Images - done) / done) + " left";
  }
  return text;
}

}  // namespace cli
