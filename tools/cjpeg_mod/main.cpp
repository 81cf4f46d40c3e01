// cjpeg-mod: zorv's JPEG encoder.
//   cjpeg-mod [-target S] [-optimize] [-quality Q] [-sample HxV[,HxV...]] [-quant-table N] FILE
// Encodes FILE again as a progressive JPEG with the quantization tables of tools/cjpeg-quant-table-N.txt
// scaled by Q, quantized by rate and distortion, and writes it to standard output. A JPEG is decoded once, here, and
// keeps its metadata markers (EXIF, XMP, IPTC, ICC, comments); GIF, BMP, PPM and Targa files go to Debian's cjpeg.
// With -target S (50 to 95), a JPEG's quality and chroma sampling are searched instead of taken: the output is
// the smallest found whose SSIMULACRA2 score against the input is at least S. When none is also smaller than
// the input, nothing is written and the program says "cannot reach score S smaller" and exits with status 3.
// Standard error stays empty unless something fails: exit status 2 for a usage error, 1 for any other.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cjpeg_mod/options.h"
#include "cjpeg_mod/other_formats.h"
#include "cjpeg_mod/quant_tables.h"
#include "cjpeg_mod/target_transcode.h"
#include "cjpeg_mod/transcode.h"
#include "platform/files.h"
#include "quality_search/target_option.h"
#include "shared/binary_output.h"
#include "shared/huge_pages.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "%s\n%s\n", message.c_str(), tools::kCjpegModUsage);
  return 2;
}

std::string_view TableText(int number) {
  const auto tables = tools::AllBuiltInQuantTables();
  const auto found = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.Number == number; });
  return found == tables.end() ? std::string_view() : found->Text;
}

bool WriteOut(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

int Write(const std::string& jpeg) {
  if (!WriteOut(jpeg)) return Fail("cjpeg-mod: writing to standard output failed");
  return 0;
}

int TranscodeToTarget(const tools::CjpegModOptions& options, const std::string& input) {
  auto [jpeg, err] = tools::TranscodeToTarget(input, options.Settings, *options.Target);
  if (err) return Fail("cjpeg-mod: " + options.Input + ": " + err.Message());
  if (!jpeg) {
    std::fprintf(stderr, "%s\n", tools::CannotReachMessage(*options.Target).c_str());
    return tools::kCannotReachStatus;
  }
  return Write(*jpeg);
}

}  // namespace

int main(int argc, char** argv) {
  tools::RestartWithHugePages(argv);
  tools::BinaryStandardOutput();
  auto [options, err] = tools::ParseCjpegModOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (err) return UsageError(err.Message());
  std::string_view tableText;
  if (options.QuantTable) {
    tableText = TableText(*options.QuantTable);
    if (tableText.empty()) return UsageError("cjpeg-mod: no quantization table " + std::to_string(*options.QuantTable));
    auto [tables, tablesErr] = tools::ParseQuantTables(tableText);
    if (tablesErr) return Fail("cjpeg-mod: table " + std::to_string(*options.QuantTable) + ": " + tablesErr.Message());
    options.Settings.Tables = std::move(tables);
  }

  auto [input, readErr] = platform::ReadFile(options.Input);
  if (readErr) return Fail("cjpeg-mod: " + readErr.Message());
  if (!input.starts_with("\xFF\xD8")) {
    if (options.Target) return UsageError("cjpeg-mod: -target takes a JPEG file");
    auto [status, cjpegErr] = tools::EncodeWithDebianCjpeg(options, tableText);
    return cjpegErr ? Fail("cjpeg-mod: " + cjpegErr.Message()) : status;
  }
  if (options.Target) return TranscodeToTarget(options, input);
  auto [jpeg, transcodeErr] = tools::Transcode(input, options.Settings);
  if (transcodeErr) return Fail("cjpeg-mod: " + options.Input + ": " + transcodeErr.Message());
  return Write(jpeg);
}
