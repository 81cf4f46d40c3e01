// The subcommands run as a script runs them: `zorv compress`, `restore`, `history` and `keep` on a
// folder of images with fake compressors, their outputs, exit statuses and files, and their sharing of the
// cache folder with a server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "e2e/web_support.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing_support::ChildProcess;
using testing_support::FakeImage;
using testing_support::ReadFile;
using testing_support::ReadTexts;
using testing_support::ServerProcess;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::WsClient;

// Each test builds a fresh folder of 100-byte fake images and shell-script compressors, runs the
// built binary as a child process, and checks its exit status, both output streams and the files
// it leaves. Most runs go through Zorv(), which puts the tool and cache folders in front of the
// test's arguments and returns a Ran. Runs within one test share the cache folder, so a later run
// sees what an earlier one journaled and the order of the calls matters. Tests that signal a
// running command or need a server start those processes themselves. Tree() takes snapshots to
// compare a folder before and after.
struct Ran {
  int Status;
  std::string Out;
  std::string Err;
};

// Every file under dir with its content, to show that nothing changed.
std::map<std::string, std::string> Tree(const std::string& dir) {
  // The map is sorted by path, so two snapshots compare equal whatever order the directory is read
  // in.
  std::map<std::string, std::string> files;
  // A missing folder counts as an empty one; the iterator below would throw on it.
  if (!std::filesystem::exists(dir)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // Folders are not recorded, so a new empty folder does not show as a difference and needs a
    // check of its own.
    if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
  }
  return files;
}

// A folder of images, a cache folder and fake compressors that write the first ten bytes of their input.
class E2ECLI : public testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so a test may replace or delete tools and images
  // without affecting the next.
  E2ECLI() {
    std::filesystem::create_directories(images_);
    testing_support::WriteFakeTools(tools_);
    WriteFile(png_, FakeImage("png", 'p'));
    WriteFile(jpg_, FakeImage("jpg", 'j'));
  }

  // zorv SUBCOMMAND -binDir TOOLS -cacheDir CACHE ARGS...
  Ran Zorv(const std::string& subcommand, std::vector<std::string> args) {
    // The subcommand and the two folders go in front because options must precede the paths:
    // Zorv("keep", {"-yes", p}) runs `keep -binDir TOOLS -cacheDir CACHE -yes p`.
    args.insert(args.begin(), {subcommand, "-binDir", tools_, "-cacheDir", cache_});
    // The user's cache location is moved into the temporary folder too, so a run that falls back
    // on it stays out of the real home.
    ChildProcess child(ZORV_BINARY, args, {{"XDG_CACHE_HOME", root_ / "home"}});
    const int status = child.Wait(std::chrono::seconds(30));
    return {status, child.Stdout(), child.Stderr()};
  }

  // Must stay the first member: the paths below are built from it in declaration order, and png_
  // and jpg_ need images_ in turn.
  TempDir root_;
  const std::string images_ = root_ / "images";
  const std::string tools_ = root_ / "tools";
  const std::string cache_ = root_ / "cache";
  const std::string png_ = images_ + "/a.png";
  const std::string jpg_ = images_ + "/b.jpg";
};

// The fake tools keep 10 of 100 bytes, so each image saves 90 B or 90.0%, and the two together
// save 180 B of 200 B.
TEST_F(E2ECLI, CompressPrintsALinePerImageAndTheTotalsAndExitsZero) {
  const Ran ran = Zorv("compress", {images_});
  EXPECT_EQ(ran.Status, 0) << ran.Err;
  EXPECT_THAT(ran.Out, HasSubstr(png_ + ": 100 B → 10 B, saved 90 B (90.0%)\n"));
  EXPECT_THAT(ran.Out, HasSubstr(jpg_ + ": 100 B → 10 B, saved 90 B (90.0%)\n"));
  // The match starts with a line break to prove that the totals have a line of their own, and
  // stops before the elapsed time, which varies.
  EXPECT_THAT(ran.Out,
              HasSubstr("\n2 images: 2 compressed, 0 not smaller, 0 failed; saved 180 B of 200 B (90.0%) in "));
  // Standard error is no terminal: no progress line, and the standard output holds the lines alone.
  EXPECT_EQ(std::count(ran.Out.begin(), ran.Out.end(), '\n'), 3);
  EXPECT_EQ(ran.Err, "");
  // Without an output folder or another format the result replaces the image itself.
  EXPECT_EQ(ReadFile(png_), FakeImage("png", 'p').substr(0, 10));
}

TEST_F(E2ECLI, NotSmallerIsNoFailureButAFailedCompressorOrAnImageChangedMeanwhileIs) {
  // The tool gets its input first and `--output=PATH` second; `${2#--output=}` strips the prefix.
  // A plain copy gives 100 B for 100 B, which counts as not smaller.
  WriteFile(tools_ + "/pngquant-mod", "#!/bin/sh\ncp \"$1\" \"${2#--output=}\"\n", 0755);
  const std::string gif = images_ + "/c.gif";
  WriteFile(gif, FakeImage("gif", 'g'));
  // The tool's text on standard error must come back as the reason in the report.
  WriteFile(tools_ + "/gifsicle", "#!/bin/sh\necho 'out of ink' >&2\nexit 3\n", 0755);
  // Leaves one PNG and one GIF in the folder, so the totals below count two images.
  std::filesystem::remove(jpg_);
  {
    const Ran ran = Zorv("compress", {images_});
    // One failed image is enough for status 1, even though the other one is merely not smaller.
    EXPECT_EQ(ran.Status, 1);
    EXPECT_THAT(ran.Out, HasSubstr(png_ + ": not smaller: kept as it was\n"));
    EXPECT_THAT(ran.Out, HasSubstr(gif + ": the compressor gifsicle failed: out of ink\n"));
    EXPECT_THAT(ran.Out, HasSubstr("2 images: 0 compressed, 1 not smaller, 1 failed;"));
    EXPECT_EQ(ReadFile(gif), FakeImage("gif", 'g'));
  }
  // With the failing image gone, the same not-smaller result must give status 0.
  std::filesystem::remove(gif);
  {
    const Ran ran = Zorv("compress", {png_});
    EXPECT_EQ(ran.Status, 0);
    EXPECT_THAT(ran.Out, HasSubstr("1 images: 0 compressed, 1 not smaller, 0 failed;"));
  }
  WriteFile(jpg_, FakeImage("jpg", 'j'));
  // The eighth argument is the input file. The tool appends to it before it writes ten bytes, so
  // the result is smaller but belongs to content that is no longer on disk, and must not be put in
  // place.
  WriteFile(tools_ + "/cjpeg-mod", "#!/bin/sh\necho more >> \"$8\"\nhead -c 10 \"$8\"\n", 0755);
  const Ran ran = Zorv("compress", {jpg_});
  EXPECT_EQ(ran.Status, 1);
  EXPECT_THAT(ran.Out, HasSubstr(jpg_ + ": changed on disk during the compression\n"));
}

TEST_F(E2ECLI, KeepDeletesOriginalsForGoodOnlyWhenConfirmed) {
  ASSERT_EQ(Zorv("compress", {png_, jpg_}).Status, 0);
  const Ran unconfirmed = Zorv("keep", {png_});
  EXPECT_EQ(unconfirmed.Status, 2);
  EXPECT_THAT(unconfirmed.Err, HasSubstr("keep deletes originals for good: confirm with -yes\n"));
  // Two lines, one for each compressed image, show that the unconfirmed keep removed no entry.
  const std::string history = Zorv("history", {}).Out;
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2);

  const Ran kept = Zorv("keep", {"-yes", png_});
  EXPECT_EQ(kept.Status, 0);
  // The freed amount is the size of the deleted backup, 100 B, not the 90 B that the compression
  // saved.
  EXPECT_EQ(kept.Out, png_ + ": kept as compressed, its original deleted (100 B freed)\n");
  EXPECT_EQ(ReadFile(png_), FakeImage("png", 'p').substr(0, 10));
  // Once the backup is deleted there is no way back, so restore finds nothing for this path.
  EXPECT_EQ(Zorv("restore", {png_}).Out, png_ + ": nothing compressed in place here to restore\n");
  EXPECT_THAT(Zorv("history", {}).Out, Not(HasSubstr(png_)));

  // A folder stands for the entries below it; only the JPEG's is left by now.
  EXPECT_THAT(Zorv("keep", {"-yes", "-json", images_}).Out, HasSubstr("\"kept\":true,\"freed\":100}"));
  EXPECT_EQ(Zorv("keep", {"-yes", images_}).Out, "nothing compressed in place here to keep\n");
  // Tree() is empty for a missing folder as well, so the backup folder itself may stay or go.
  EXPECT_EQ(Tree(cache_ + "/backup").size(), 0u);
}

TEST_F(E2ECLI, UsageErrorsExitTwoWithTheUsageAndTheServerListsTheSubcommands) {
  // An option after a path would be taken for a path: the dry run would compress for real.
  const std::vector<std::string> cases[] = {{},
                                            {"-format", "heic", images_},
                                            {"-target", "40", images_},
                                            {"-nope", images_},
                                            {images_, "-n"},
                                            {"-json", png_, "-n", jpg_},
                                            {"-minScore", "101", images_}};
  // Zorv() adds its two options to each case, so the first one, with no arguments, is a command
  // with options but no path.
  for (const auto& args : cases) {
    const Ran ran = Zorv("compress", args);
    EXPECT_EQ(ran.Status, 2);
    EXPECT_THAT(ran.Err, HasSubstr("Usage: zorv compress [options] PATH...\n"));
    EXPECT_THAT(ran.Err, HasSubstr("  -outputDir string\n"));
  }
  EXPECT_EQ(Zorv("restore", {}).Status, 2);
  EXPECT_EQ(Zorv("restore", {png_, "-force"}).Status, 2);
  // Several of the refused calls name this image or its folder; none of them may have begun to
  // compress before the error was found.
  EXPECT_EQ(ReadFile(png_), FakeImage("png", 'p'));
  // After --, a name that starts with a dash is a path.
  EXPECT_EQ(Zorv("compress", {"-n", "--", images_, "-not-there"}).Status, 1);

  // A mistyped subcommand, or an argument to the server, is a usage error, never a server.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compres", images_}, std::vector<std::string>{"-port", "0", "stray"}}) {
    // Started without Zorv(), whose extra options would change the argument errors under test.
    ChildProcess mistyped(ZORV_BINARY, args);
    EXPECT_EQ(mistyped.Wait(), 2) << args[0];
    EXPECT_THAT(mistyped.Stderr(), HasSubstr("  compress\n"));
  }

  ChildProcess help(ZORV_BINARY, {"-h"});
  // Asking for help ends with status 2 too, with the usage on standard error.
  EXPECT_EQ(help.Wait(), 2);
  EXPECT_THAT(help.Stderr(), HasSubstr("  -port int\n"));
  for (const char* name : {"compress", "restore", "history", "keep"}) {
    // The line breaks on both sides demand a line with just the name, so a mention within other
    // text does not count.
    EXPECT_THAT(help.Stderr(), HasSubstr(std::string("\n  ") + name + "\n"));
  }
}

TEST_F(E2ECLI, JSONGivesAnObjectPerImageAndOneWithTheTotals) {
  // One real image and one missing path give exactly one success and one failure.
  std::filesystem::remove(jpg_);
  const Ran ran = Zorv("compress", {"-json", "-format", "webp_lossy", images_, root_ / "missing.png"});
  EXPECT_EQ(ran.Status, 1);
  EXPECT_THAT(ran.Out,
              HasSubstr("{\"path\":\"" + png_ +
                        "\",\"status\":\"compressed\",\"originalSize\":100,\"compressedSize\":10,\"output\":\"" + png_ +
                        ".webp\"}\n"));
  // `/` binds tighter than `+`, so the path is joined before the texts around it. An image that
  // could not be found reports a size of 0.
  EXPECT_THAT(ran.Out, HasSubstr("{\"path\":\"" + root_ / "missing.png" +
                                 "\",\"status\":\"failed\",\"originalSize\":0,\"reason\":\"realpath "));
  // The missing image counts under images and failed but adds nothing to the sizes: 100 - 10 = 90
  // saved.
  EXPECT_THAT(ran.Out, HasSubstr("\n{\"images\":2,\"compressed\":1,\"notSmaller\":0,\"kept\":0,\"alreadyCompressed\":0,"
                                 "\"failed\":1,\"interrupted\":0,\"notStarted\":0,\"originalSize\":100,"
                                 "\"compressedSize\":10,\"saved\":90,\"milliseconds\":"));
  // Matched apart from the rest of the totals because the milliseconds between them differ from
  // run to run.
  EXPECT_THAT(ran.Out, EndsWith(",\"stopped\":false}\n"));
  // In another format the output gets a new name, a.png.webp, and the source is removed.
  EXPECT_FALSE(std::filesystem::exists(png_));
}

TEST_F(E2ECLI, DryRunListsTheImagesAndTouchesNothing) {
  // If the dry run started this tool, the file it creates would show up in the snapshot.
  WriteFile(tools_ + "/pngquant-mod", "#!/bin/sh\ntouch \"" + root_ / "ran" + "\"\n", 0755);
  // Taken of the whole root, so that tools, images and cache are all covered.
  const auto before = Tree(root_.Path());
  const Ran ran = Zorv("compress", {"-n", images_});
  EXPECT_EQ(ran.Status, 0) << ran.Err;
  EXPECT_EQ(ran.Out, png_ + ": 100 B\n" + jpg_ + ": 100 B\n2 images to compress, 200 B\n");
  EXPECT_EQ(Zorv("compress", {"-n", "-json", png_}).Out,
            "{\"path\":\"" + png_ + "\",\"size\":100}\n{\"images\":1,\"size\":100,\"alreadyCompressed\":0}\n");
  EXPECT_EQ(Tree(root_.Path()), before);
  // Needed besides the snapshot, which would not show an empty cache folder.
  EXPECT_FALSE(std::filesystem::exists(cache_));

  // An image that the journal says was compressed before is left alone by a run, and so said.
  ASSERT_EQ(Zorv("compress", {jpg_}).Status, 0);
  // By now the cache holds a journal and a backup, which the next dry runs may read but not
  // change.
  const auto compressed = Tree(root_.Path());
  const Ran again = Zorv("compress", {"-n", images_});
  // The JPEG is listed but left out of the sum: one image and 100 B remain, with one counted as
  // compressed before.
  EXPECT_EQ(again.Out,
            png_ + ": 100 B\n" + jpg_ +
                ": compressed by zorv before: kept as it is\n1 images to compress, 100 B, 1 compressed before\n");
  // The 100 is the size before the compression; the file on disk has 10 bytes by now.
  EXPECT_THAT(Zorv("compress", {"-n", "-json", jpg_}).Out,
              HasSubstr("\"status\":\"already_compressed\",\"originalSize\":100}\n"));
  EXPECT_EQ(Tree(root_.Path()), compressed);
}

TEST_F(E2ECLI, RestoreGivesBackTheUntouchedFilesByteForByte) {
  const std::string gif = images_ + "/c.gif";
  WriteFile(gif, FakeImage("gif", 'g'));
  ASSERT_EQ(Zorv("compress", {png_, jpg_}).Status, 0);
  // A separate, later run, so that the GIF is the newest entry in the history.
  ASSERT_EQ(Zorv("compress", {"-format", "webp_lossless", gif}).Status, 0);
  ASSERT_FALSE(std::filesystem::exists(gif));

  // Compressed before: taken up from the journal, left alone.
  const Ran again = Zorv("compress", {png_});
  EXPECT_EQ(again.Status, 0);
  EXPECT_THAT(again.Out, HasSubstr(png_ + ": compressed by zorv before: kept as it is\n"));

  const Ran history = Zorv("history", {});
  EXPECT_EQ(history.Status, 0);
  // The output has another name than the source here, so the line also says where the result is
  // now.
  EXPECT_THAT(history.Out, HasSubstr("  " + gif + ": 100 B → 10 B, now " + gif + ".webp\n"));
  // Three entries for three images: the repeated run on the PNG added none.
  EXPECT_EQ(std::count(history.Out.begin(), history.Out.end(), '\n'), 3);
  EXPECT_LT(history.Out.find("c.gif"), history.Out.find("a.png")) << "newest first";
  const std::string onePath = Zorv("history", {png_}).Out;
  EXPECT_EQ(std::count(onePath.begin(), onePath.end(), '\n'), 1);

  // One restore of the folder undoes both earlier runs, the one in place and the one that changed
  // the format.
  const Ran restored = Zorv("restore", {images_});
  EXPECT_EQ(restored.Status, 0) << restored.Out;
  EXPECT_THAT(restored.Out, HasSubstr(gif + ": restored\n"));
  EXPECT_EQ(ReadFile(png_), FakeImage("png", 'p'));
  EXPECT_EQ(ReadFile(jpg_), FakeImage("jpg", 'j'));
  EXPECT_EQ(ReadFile(gif), FakeImage("gif", 'g'));
  // Restoring brings the source back under its old name, so the output under the new name has to
  // go.
  EXPECT_FALSE(std::filesystem::exists(gif + ".webp"));
  // Restored entries leave the history, which prints nothing at all when it is empty.
  EXPECT_EQ(Zorv("history", {}).Out, "");

  const Ran nothing = Zorv("restore", {images_});
  // Finding nothing to restore is no failure.
  EXPECT_EQ(nothing.Status, 0);
  EXPECT_EQ(nothing.Out, images_ + ": nothing compressed in place here to restore\n");
}

TEST_F(E2ECLI, RestoreRefusesAFileChangedSinceAndForceKeepsItAsABackup) {
  ASSERT_EQ(Zorv("compress", {png_}).Status, 0);
  WriteFile(png_, "edited");
  const Ran refused = Zorv("restore", {png_});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_THAT(refused.Out, HasSubstr(png_ + ": not restored: changed since it was compressed (-force restores it"));
  EXPECT_EQ(ReadFile(png_), "edited");

  const Ran forced = Zorv("restore", {"-force", "-json", png_});
  EXPECT_EQ(forced.Status, 0);
  EXPECT_THAT(forced.Out, HasSubstr("\"restored\":true}"));
  EXPECT_EQ(ReadFile(png_), FakeImage("png", 'p'));
  // The edited file is kept, with an entry of its own, and comes back in turn.
  EXPECT_THAT(Zorv("history", {"-json"}).Out, HasSubstr("\"originalSize\":6,\"outputPath\":\"" + png_ + "\""));
  // No -force this time, since the file has not changed since the forced restore wrote it.
  EXPECT_EQ(Zorv("restore", {png_}).Status, 0);
  EXPECT_EQ(ReadFile(png_), "edited");
}

TEST_F(E2ECLI, CtrlCEndsTheToolRollsBackPrintsTheTotalsAndExits130) {
  const std::string started = root_ / "started";
  // The script writes its process id to a temporary name and renames it, so the file is complete
  // as soon as it exists. `exec` keeps the id, which therefore belongs to the sleeping process.
  WriteFile(
      tools_ + "/pngquant-mod",
      "#!/bin/sh\necho $$ > \"" + started + ".tmp\"; mv \"" + started + ".tmp\" \"" + started + "\"\nexec sleep 600\n",
      0755);
  // Not run through Zorv(), which returns only after the command has ended; the signal has to
  // arrive in the middle.
  ChildProcess child(ZORV_BINARY, {"compress", "-binDir", tools_, "-cacheDir", cache_, png_});
  // Waits at most 1000 times 10 ms, about ten seconds, for the tool to start; an earlier signal
  // would not test a running compression.
  for (int i = 0; i < 1000 && !std::filesystem::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(started)) << "the compressor never ran";
  child.Signal(SIGINT);
  // 130 is 128 plus 2, the number of SIGINT, as shells report it.
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_THAT(child.Stdout(), HasSubstr(png_ + ": interrupted: kept as it was\n"));
  EXPECT_THAT(child.Stdout(), HasSubstr("interrupted: 1 images: 0 compressed, 0 not smaller, 0 failed, 1 not done;"));
  // The tool ended on request, which is no failure to log.
  EXPECT_EQ(child.Stderr(), "");
  // Comparing the whole folder also rules out temporary files left beside the images.
  EXPECT_EQ(Tree(images_),
            (std::map<std::string, std::string>{{png_, FakeImage("png", 'p')}, {jpg_, FakeImage("jpg", 'j')}}));
  // Signal 0 sends nothing and only asks whether the process exists. One that has ended but was
  // not waited for still exists, so the tool must have been reaped too.
  EXPECT_NE(::kill(std::stoi(ReadFile(started)), 0), 0) << "the compressor still runs";
  EXPECT_EQ(Zorv("history", {}).Out, "");
}

TEST_F(E2ECLI, WhileAServerUsesTheCacheFolderTheCommandsRefuseAndTouchNothing) {
  ServerProcess server({"-binDir", tools_, "-cacheDir", cache_});
  // Logged once the server said who it is.
  server.WaitForLine("open http");
  const std::string refusal =
      "a zorv server uses the cache folder " + cache_ + " (port " + std::to_string(server.Port()) + ")\n";
  for (const char* subcommand : {"compress", "restore", "history"}) {
    const Ran ran = Zorv(subcommand, {png_});
    EXPECT_EQ(ran.Status, 1) << subcommand;
    // Compared as a whole: the refusal is all that may appear on standard error.
    EXPECT_EQ(ran.Err, refusal) << subcommand;
    EXPECT_EQ(ran.Out, "") << subcommand;
  }
  EXPECT_EQ(ReadFile(png_), FakeImage("png", 'p'));
}

TEST_F(E2ECLI, CompressionsOfTheCommandShowInTheServersHistoryAndTheOtherWayRound) {
  ASSERT_EQ(Zorv("compress", {png_}).Status, 0);
  {
    // The block ends the server's life before the next command, which would refuse to run beside
    // it.
    ServerProcess server({"-binDir", tools_, "-cacheDir", cache_});
    const std::string history = testing_support::Request(server.Port(), "GET", "/history").Body;
    EXPECT_THAT(history, HasSubstr("\"originalSize\":100,\"outputPath\":\"" + png_ + "\",\"path\":\"" + png_ + "\""));

    testing_support::Request(server.Port(), "POST", "/include", "{\"paths\":[\"" + jpg_ + "\"]}");
    // Opened before the compression is requested, so that none of its events are missed.
    WsClient ws(server.Port());
    ASSERT_TRUE(ws.Open());
    // An empty list of ids compresses what is included, here just the JPEG.
    testing_support::Request(server.Port(), "POST", "/compress", "{\"ids\":[]}");
    ASSERT_THAT(ReadTexts(ws, 2), testing::Contains(HasSubstr("COMPRESS_SUCCESS")));
    server.Signal(SIGTERM);
    // The cache folder is free for the command below only after the server process has ended.
    ASSERT_EQ(server.Wait(), 0);
  }
  const Ran history = Zorv("history", {"-json"});
  EXPECT_EQ(history.Status, 0);
  EXPECT_THAT(history.Out, HasSubstr("\"path\":\"" + jpg_ + "\""));
  EXPECT_THAT(history.Out, HasSubstr("\"path\":\"" + png_ + "\""));
  // The server's history answer has this field, the command's does not.
  EXPECT_THAT(history.Out, Not(HasSubstr("\"orphans\"")));
}

}  // namespace
