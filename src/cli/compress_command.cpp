// `zorv compress [options] PATH...`: the images under the paths, registered and compressed by the same
// task manager as the server's, one line each as it finishes, then the totals.
#include "cfg/config_flags.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "cli/session.h"
#include "http/json_writer.h"
#include "log/escape.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "store/cache_folder.h"
#include "store/errors.h"
#include "task/found_images.h"
#include "task/errors.h"
#include "store/journal.h"

namespace cli {

namespace {

const Synopsis kCompress{"compress", "PATH...",
                         "Compresses the PNG, JPEG and GIF images under the paths as the server does, keeping a\n"
                         "  result only when it is smaller; exits 0, 1 when any failed, 130 when interrupted."};

// A compression that left no result: kept as it was, or failed, in the words the page shows too.
Outcome FailureOf(const task::ImagePtr& image, const task::Outcome& outcome) {
  Outcome::Kind kind = Outcome::Kind::Failed;
  if (outcome.What == task::Outcome::State::Kept) {
    kind = outcome.Reason == task::kNotSmaller ? Outcome::Kind::NotSmaller : Outcome::Kind::Kept;
  }
  return {.What = kind, .Path = image->Path, .OriginalSize = image->OriginalSize, .Reason = outcome.Reason};
}

task::Hooks ReportingTo(Report& report) {
  task::Hooks hooks;
  hooks.OnCompressSuccess = [&report](const task::ImagePtr& image) {
    std::string output = image->CompressedImagePath();
    const std::shared_ptr<const task::TaskImage::View> view = image->Snapshot();
    report.Add({.What = Outcome::Kind::Compressed,
                .Path = image->Path,
                .OriginalSize = image->OriginalSize,
                .CompressedSize = view->CompressedSize,
                .Output = output == image->Path ? "" : std::move(output),
                .Score = view->Score});
  };
  hooks.OnCompressFailed = [&report](const task::ImagePtr& image, const base::Error&, const task::Outcome& outcome) {
    report.Add(FailureOf(image, outcome));
  };
  return hooks;
}

// The paths that can yield no image: those that lead nowhere, and files that are no image by their name.
std::vector<Outcome> PathProblems(const std::vector<std::string>& paths) {
  std::vector<Outcome> problems;
  for (const std::string& path : paths) {
    auto [real, err] = platform::RealPath(path);
    if (err) {
      problems.push_back({.Path = path, .Reason = err.Message()});
      continue;
    }
    auto [status, statusErr] = platform::Lstat(real);
    if (!statusErr && !status.IsDir && !files::HasImageExtension(real)) {
      problems.push_back({.Path = real, .Reason = "not a PNG, JPEG or GIF file by its name"});
    }
  }
  return problems;
}

// -n: what a run would do, touching nothing: the images it would compress, with their sizes, and the line
// it would print for those it leaves alone, among them the ones that the journal says it compressed
// before (the journal is read, the cache folder not taken).
int DryRun(const std::vector<std::string>& paths, const std::string& cacheDir, Report::Style style) {
  const auto print = [style](const Outcome& outcome) {
    platform::WriteStdout((style == Report::Style::JSON ? JSONLine(outcome) : TextLine(outcome)) + "\n");
  };
  const std::vector<Outcome> problems = PathProblems(paths);
  for (const Outcome& problem : problems) print(problem);
  std::map<std::string, platform::FileInfo> found = task::FindImages(paths);
  const std::map<std::string, store::JournalEntry> earlier =
      task::TakeUpJournaled(store::PeekJournal(store::CacheFolder(cacheDir)), found);
  int64_t images = 0;
  int64_t bytes = 0;
  for (const auto& [path, info] : found) {
    if (earlier.contains(path)) {
      print({.What = Outcome::Kind::AlreadyCompressed, .Path = path, .OriginalSize = info.Size});
      continue;
    }
    ++images;
    bytes += info.Size;
    std::string line;
    if (style == Report::Style::JSON) {
      http::JSONWriter json(line);
      json.BeginObject();
      json.Field("path", path);
      json.Field("size", info.Size);
      json.EndObject();
    } else {
      line = logging::Escaped(path) + ": " + HumanSize(info.Size);
    }
    platform::WriteStdout(line + "\n");
  }
  const auto before = static_cast<int64_t>(earlier.size());
  std::string total;
  if (style == Report::Style::JSON) {
    http::JSONWriter json(total);
    json.BeginObject();
    json.Field("images", images);
    json.Field("size", bytes);
    json.Field("alreadyCompressed", before);
    json.EndObject();
  } else {
    total = std::to_string(images) + " images to compress, " + HumanSize(bytes);
    if (before > 0) total += ", " + std::to_string(before) + " compressed before";
  }
  platform::WriteStdout(total + "\n");
  return problems.empty() ? 0 : 1;
}

bool KnownFormat(const std::string& format) {
  return format.empty() || format == task::kWebpLossy || format == task::kWebpLossless || format == task::kAVIF;
}

// Registers the images, reports at once those that need no work, queues the rest and waits for them, or
// for a stop signal, which ends the tools under way and rolls their images back.
int Run(const std::vector<std::string>& paths, const cfg::Config& config, std::shared_ptr<const task::Option> option,
        Report::Style style) {
  Report report(style, platform::StderrIsConsole());
  const std::unique_ptr<web::Application> app = OpenApplication(config, ReportingTo(report));
  if (!app) return 1;
  const platform::StopSignalWatcher watcher([&report](const std::string&) { report.Interrupt(); });
  const std::vector<Outcome> problems = PathProblems(paths);
  const std::vector<task::ImagePtr> images = app->Manager().Include(paths);
  report.Expect(static_cast<int64_t>(problems.size() + images.size()));
  for (const Outcome& problem : problems) report.Add(problem);
  std::vector<std::string> queued;
  for (const task::ImagePtr& image : images) {
    if (!image->Snapshot()->IsCompressed) {
      queued.push_back(image->ID());
      continue;
    }
    report.Add({.What = Outcome::Kind::AlreadyCompressed, .Path = image->Path, .OriginalSize = image->OriginalSize});
  }
  // An empty list would queue every registered image.
  if (!queued.empty()) app->Manager().Compress(queued, option);
  if (report.Wait()) app->Manager().Shutdown();
  return report.Finish();
}

}  // namespace

int Compress(const std::vector<std::string>& args) {
  cfg::FlagSet flags("zorv compress");
  const cfg::ConfigFlags configFlags(flags);
  const std::string* format = flags.String(
      "format", "",
      "webp_lossy or webp_lossless converts to WebP, avif to AVIF (default: each image keeps its own format)");
  const std::string* outputDir =
      flags.String("outputDir", "", "dir for the outputs (default: next to each image, replacing it)");
  const bool* keepDates = flags.Bool("keepDates", false, "give each output its image's modification time");
  const int32_t* minScore = flags.Int("minScore", task::kDefaultMinScore,
                                      "keep no result that scores under this, from 0 (keep every one) to 100");
  const int32_t* target = flags.Int("target", 0,
                                    "make each image as small as it gets while it scores at least this, from 50 to "
                                    "95 (0: the fixed settings)");
  const bool* json = flags.Bool("json", false, "print one JSON object per image and one with the totals");
  const bool* dryRun = flags.Bool("n", false, "list the images that would be compressed, touching nothing");
  if (std::optional<int> status = ParseOrExit(kCompress, flags, args)) return *status;
  const std::vector<std::string>& paths = flags.Rest();
  if (paths.empty()) return UsageError(kCompress, flags, "no paths given");
  if (!KnownFormat(*format)) return UsageError(kCompress, flags, "unknown format \"" + *format + "\" for -format");

  cfg::Config config = cfg::DefaultConfig();
  configFlags.ApplyTo(config);
  SetupLogging(config);
  const Report::Style style = *json ? Report::Style::JSON : Report::Style::Text;
  if (*dryRun) return DryRun(paths, config.CacheDir, style);
  const task::Option option{
      .OutputDir = *outputDir, .Format = *format, .KeepDates = *keepDates, .MinScore = *minScore, .Target = *target};
  if (base::Error err = task::CheckOption(option)) return UsageError(kCompress, flags, err.Message());
  return Run(paths, config, std::make_shared<const task::Option>(option), style);
}

}  // namespace cli
