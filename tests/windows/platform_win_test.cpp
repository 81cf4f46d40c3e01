// The Windows half of the platform layer, where it does what POSIX does differently: command lines,
// Job Objects, sharing, access lists, long paths and the imaging component.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <thread>

#include "img/decode_image.h"
#include "img/thumbnail.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace {

using testing::HasSubstr;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The fake tool as the system names it ("/work/..." under Wine is "Z:\work\...").
std::string FakeTool() {
  // Only the drive is put in front and the slashes stay: "/work/tool.exe" becomes
  // "Z:/work/tool.exe". A path that already has its drive is returned unchanged.
  const std::string built = ZORV_FAKE_TOOL;
  return built.starts_with("/") ? "Z:" + built : built;
}

// A copy of the fake tool called name (without ".exe", which the runner adds) following plan.
std::string Tool(const TempDir& dir, const std::string& name, const std::string& plan) {
  // copy_file throws when the target exists, so a name can be used once per folder. The plan must
  // carry the same base name, because the tool finds it by replacing its own extension with
  // ".plan".
  std::filesystem::copy_file(FakeTool(), dir / (name + ".exe"));
  WriteFile(dir / (name + ".plan"), plan);
  return dir / name;
}

// Undoes the tool's record step for a single run. Each argument ends at a NUL, so "a", NUL, NUL,
// line feed gives {"a", ""}: empty arguments survive, and the final line feed is dropped because
// no NUL follows it. After a second run into the same file, that line feed would stick to the next
// run's first argument.
std::vector<std::string> Recorded(const std::string& file) {
  std::string text = ReadFile(file);
  std::vector<std::string> args;
  for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    args.push_back(text.substr(start, end - start));
  }
  return args;
}

TEST(ChildProcessWindows, ArgumentsReachTheProgramExactly) {
  TempDir dir;
  const std::string tool = Tool(dir, "tool", "record " + (dir / "args") + "\n");
  // A Windows program receives one command line, so the arguments are quoted on one side and split
  // again on the other. These are the cases where the two can disagree: spaces, an empty argument,
  // quotes, and backslashes, which count as escapes only before a quote. "space and trailing\"
  // needs quotes for its spaces, and its last backslash must then be doubled or it would escape
  // the closing quote.
  const std::vector<std::string> args = {"plain",
                                         "two words",
                                         "",
                                         "quote\"inside",
                                         "trailing\\",
                                         "space and trailing\\",
                                         "back\\\\\"slashes\\\\",
                                         "-leading dash",
                                         "C:\\Program Files\\my photos\\",
                                         "caf\xc3\xa9 \xe2\x98\x95",
                                         "tab\there",
                                         "\"\""};
  const platform::ProcessRun run = platform::RunProcess(tool, args);
  // An error reads as true when it holds a failure. Stopping here keeps a tool that never ran from
  // showing up as a puzzling mismatch of arguments.
  ASSERT_FALSE(run.StartError) << run.StartError.Message();
  // The plan has no exit step, so the tool ends with 0, for which the text is empty; another
  // status gives a text such as "exit status 3".
  EXPECT_EQ(run.ExitText, "");
  EXPECT_EQ(Recorded(dir / "args"), args);
}

TEST(ChildProcessWindows, CapturesBothStreamsAndTheExitStatus) {
  TempDir dir;
  const std::string tool = Tool(dir, "tool", "stdout to the output\nstderr to the errors\nexit 3\n");
  const platform::ProcessRun run = platform::RunProcess(tool, {});
  ASSERT_FALSE(run.StartError) << run.StartError.Message();
  // Matched in part, since the tool writes in text mode and its line feed arrives as "\r\n".
  EXPECT_THAT(run.Out, HasSubstr("to the output"));
  EXPECT_THAT(run.Err, HasSubstr("to the errors"));
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_EQ(run.ExitText, "exit status 3");
}

TEST(ChildProcessWindows, RunsInTheWorkingFolderGiven) {
  TempDir dir;
  std::filesystem::create_directory(dir / "work");
  WriteFile(dir / "work/input", "0123456789");
  // "input" is a relative name, so the copy has bytes to print only when the tool runs in the work
  // folder. The plan lies beside the program instead and is found through the program's own path.
  const std::string tool = Tool(dir, "tool", "copy input -\n");
  platform::ChildOptions options;
  options.WorkDir = dir / "work";
  const platform::ProcessRun run = platform::RunProcess(tool, {}, options);
  ASSERT_FALSE(run.StartError) << run.StartError.Message();
  EXPECT_EQ(run.Out, "0123456789");
}

TEST(ChildProcessWindows, AProgramAskedForOneThreadGetsOMPNumThreadsAndTheRestOfTheEnvironment) {
  TempDir dir;
  const std::string tool = Tool(dir, "tool", "env OMP_NUM_THREADS\nenv PATH\n");
  platform::ChildOptions options;
  options.OneThread = true;
  const platform::ProcessRun one = platform::RunProcess(tool, {}, options);
  ASSERT_FALSE(one.StartError) << one.StartError.Message();
  EXPECT_THAT(one.Out, testing::StartsWith("1\r\n"));
  // The plan prints two variables; the first is known to be "1", so this shows that PATH still
  // reached the tool and the environment was added to, not replaced.
  EXPECT_THAT(one.Out, testing::Not(HasSubstr("unset")));
  // Without the option the variable must be absent. Setting OMP_NUM_THREADS in the environment the
  // tests run in can make this fail.
  EXPECT_THAT(platform::RunProcess(tool, {}).Out, testing::StartsWith("unset\r\n"));
}

// The tool's own child counts into a file; once the time-out ended the tool, the count stands still.
TEST(ChildProcessWindows, TimeOutEndsTheProgramAndWhatItStarted) {
  TempDir dir;
  const std::string beat = dir / "beat";
  // The tool waits for the child it spawns, and that child counts without end, so only the
  // time-out can finish this run.
  const std::string tool = Tool(dir, "tool", "spawn-sleeper " + beat + "\n");
  platform::ChildOptions options;
  options.EndsWithCaller = true;
  options.Limits.Timeout = std::chrono::seconds(5);
  const platform::ProcessRun run = platform::RunProcess(tool, {}, options);
  ASSERT_FALSE(run.StartError) << run.StartError.Message();
  EXPECT_TRUE(run.TimedOut);
  const std::string counted = ReadFile(beat);
  // An empty count would mean that the child never got to write, and the comparison below would
  // then pass without proving anything.
  EXPECT_FALSE(counted.empty());
  // A surviving child would write about 15 more counts in this time, one every 20 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadFile(beat), counted);
}

TEST(ChildProcessWindows, StopEndsTheProgram) {
  TempDir dir;
  const std::string tool = Tool(dir, "tool", "sleep 60000\n");
  std::stop_source stop;
  // Declared after the stop source, so it is destroyed and joined first, while the source its
  // lambda refers to still exists.
  std::jthread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  platform::ChildOptions options;
  options.Limits.Stop = stop.get_token();
  const platform::ProcessRun run = platform::RunProcess(tool, {}, options);
  EXPECT_TRUE(run.Stopped);
  // A requested stop and a time-out are told apart, though both end the program early.
  EXPECT_FALSE(run.TimedOut);
}

TEST(ChildProcessWindows, AMissingProgramIsAStartError) {
  TempDir dir;
  const platform::ProcessRun run = platform::RunProcess(dir / "missing", {});
  // The failure comes back in the result, and its message has to name the program that could not
  // be started.
  EXPECT_THAT(run.StartError.Message(), HasSubstr("missing"));
}

// Another program reading the image without sharing its deletion: the replacement fails and says why,
// and both files stay as they were.
TEST(FilesWindows, ReplacingAFileHeldOpenFailsWithASharingViolation) {
  TempDir dir;
  WriteFile(dir / "image.png", "original");
  WriteFile(dir / "scratch", "smaller");
  // Declared outside the block so that the message and both files are looked at once the reader
  // has closed its handle.
  base::Error err;
  {
    std::ifstream held(std::filesystem::path(dir / "image.png"), std::ios::binary);
    ASSERT_TRUE(held.is_open());
    err = platform::Rename(dir / "scratch", dir / "image.png");
  }
  // The system's text for a sharing violation; Wine's is shorter than Windows's.
  EXPECT_THAT(err.Message(),
              testing::AnyOf(HasSubstr("being used by another process"), HasSubstr("Sharing violation")));
  EXPECT_EQ(ReadFile(dir / "image.png"), "original");
  EXPECT_EQ(ReadFile(dir / "scratch"), "smaller");
  // The same call succeeds once the reader is gone, so the open handle alone was in the way, and
  // an existing target is replaced.
  EXPECT_FALSE(platform::Rename(dir / "scratch", dir / "image.png"));
  EXPECT_EQ(ReadFile(dir / "image.png"), "smaller");
}

TEST(FilesWindows, APrivateFolderAndWhatItHoldsAreTheUsersAlone) {
  TempDir dir;
  const std::string cache = dir / "cache";
  ASSERT_FALSE(platform::MakeFolder(cache, 0700));
  auto [owner, err] = platform::OwnershipOf(cache, false);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_TRUE(owner.IsDir);
  EXPECT_TRUE(owner.OwnedByProcess);
  EXPECT_FALSE(owner.OthersMayAccess);
  EXPECT_FALSE(owner.OthersMayWrite);
  ASSERT_FALSE(platform::WriteFile(cache + "/journal", "entry", 0600));
  // The restrictions must not shut out the user they protect: a file written with mode 0600 in the
  // private folder has to open again through the check for private files.
  auto [file, openErr] = platform::File::OpenPrivate(cache + "/journal");
  EXPECT_FALSE(openErr) << openErr.Message();
}

TEST(FilesWindows, PathsPastTheOldLimitWork) {
  TempDir dir;
  // Each round adds 41 characters until the path has at least 300, past the 260 of the classic
  // MAX_PATH. The single names stay at 40, well below the 255 a file system allows for one name.
  std::string deep = dir.Path();
  while (deep.size() < 300) deep += "/" + std::string(40, 'd');
  ASSERT_FALSE(platform::MkdirAll(deep, 0777));
  const std::string file = deep + "/image.png";
  ASSERT_FALSE(platform::WriteFile(file, "bytes", 0666));
  EXPECT_EQ(platform::ReadFile(file).first, "bytes");
  auto [real, realErr] = platform::RealPath(file);
  EXPECT_FALSE(realErr) << realErr.Message();
  // The file name adds 10 characters to the 300 or more of the folder, so a shortened or cut
  // answer would show here.
  EXPECT_GT(real.size(), 300u);
  EXPECT_EQ(platform::FileSize(file).first, 5);
  EXPECT_FALSE(platform::RemoveFile(file));
}

// --- Thumbnails through the imaging component ---

struct RGBA {
  // These are int because PixelAt's alpha is an int expression (p[3] or 255), which braces would
  // refuse to narrow to a byte.
  int R, G, B, A;
  bool operator==(const RGBA&) const = default;
};

// Rows are packed without padding, so in an image 3 wide with 4 channels the pixel (1, 1) starts
// at byte (1 * 3 + 1) * 4 = 16. An image without alpha reads as opaque. Needs 3 or 4 channels and
// x and y inside the image; neither is checked here.
RGBA PixelAt(const img::Image& image, int x, int y) {
  const uint8_t* p = &image.Pixels[(static_cast<std::size_t>(y) * image.Width + x) * image.Channels];
  return {p[0], p[1], p[2], image.Channels == 4 ? p[3] : 255};
}

img::Image Thumbnail(const TempDir& dir, const std::string& name, const std::string& bytes) {
  WriteFile(dir / name, bytes);
  auto [image, err] = img::MakeThumbnail(dir / name);
  // ASSERT_FALSE cannot be used in a function that returns a value, so a failure is recorded and
  // the test goes on with whatever image came back.
  EXPECT_FALSE(err) << err.Message();
  return image;
}

TEST(ThumbnailWindows, PNGKeepsItsPixelsAndTransparency) {
  TempDir dir;
  img::Image source;
  source.Width = 3;
  source.Height = 2;
  source.Channels = 4;
  // The upper row is opaque red, green and blue; the lower one is fully transparent, half
  // transparent and opaque.
  source.Pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255};
  auto [png, encodeErr] = img::PNGImageToBytes(source);
  ASSERT_FALSE(encodeErr);
  const img::Image thumbnail = Thumbnail(dir, "a.png", png);
  ASSERT_EQ(thumbnail.Width, 3);
  ASSERT_EQ(thumbnail.Height, 2);
  EXPECT_EQ(PixelAt(thumbnail, 0, 0), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(thumbnail, 2, 0), (RGBA{0, 0, 255, 255}));
  // Only the alpha is compared: the colour under a fully transparent pixel is never seen.
  EXPECT_EQ(PixelAt(thumbnail, 0, 1).A, 0);
  // The colour must come back unmultiplied: scaled by its alpha of 128, the 40 would read as about
  // 20.
  EXPECT_EQ(PixelAt(thumbnail, 1, 1), (RGBA{40, 50, 60, 128}));
}

// 16x8 red, baseline.
const std::string kRedJPEG(
    "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x43\x00\x03\x02\x02"
    "\x03\x02\x02\x03\x03\x03\x03\x04\x03\x03\x04\x05\x08\x05\x05\x04\x04\x05\x0a\x07\x07\x06\x08\x0c\x0a\x0c\x0c\x0b"
    "\x0a\x0b\x0b\x0d\x0e\x12\x10\x0d\x0e\x11\x0e\x0b\x0b\x10\x16\x10\x11\x13\x14\x15\x15\x15\x0c\x0f\x17\x18\x16\x14"
    "\x18\x12\x14\x15\x14\xff\xdb\x00\x43\x01\x03\x04\x04\x05\x04\x05\x09\x05\x05\x09\x14\x0d\x0b\x0d\x14\x14\x14\x14"
    "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
    "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\xff\xc0\x00\x11\x08\x00\x08\x00\x10\x03"
    "\x01\x11\x00\x02\x11\x01\x03\x11\x01\xff\xc4\x00\x15\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x08\xff\xc4\x00\x14\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xc4"
    "\x00\x16\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07\x09\xff\xc4\x00\x14\x11\x01"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00"
    "\x3f\x00\x9d\x10\xc6\xa9\x80\xff\xd9",
    289);

// An APP1 segment of EXIF whose one tag turns the picture a quarter clockwise (orientation 6).
const std::string kTurnedEXIF(
    "\xff\xe1\x00\x22"
    "Exif\0\0"
    "MM\0*\0\0\0\x08"
    "\0\x01"
    "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
    "\0\0\0\0",
    36);

TEST(ThumbnailWindows, JPEGIsTurnedUprightByItsEXIFOrientation) {
  TempDir dir;
  const img::Image plain = Thumbnail(dir, "plain.jpg", kRedJPEG);
  EXPECT_EQ(plain.Width, 16);
  EXPECT_EQ(plain.Height, 8);
  // The EXIF segment goes in after the first two bytes, the marker that starts a JPEG, ahead of
  // the other segments. The quarter turn then swaps 16x8 into 8x16.
  const img::Image turned = Thumbnail(dir, "turned.jpg", kRedJPEG.substr(0, 2) + kTurnedEXIF + kRedJPEG.substr(2));
  EXPECT_EQ(turned.Width, 8);
  EXPECT_EQ(turned.Height, 16);
  // JPEG is lossy, so the middle pixel only has to be clearly red, not exactly 255, 0, 0.
  const RGBA centre = PixelAt(turned, 4, 8);
  EXPECT_GT(centre.R, 200);
  EXPECT_LT(centre.G, 60);
}

// A 4x3 screen holding one 2x1 frame (red, blue) at (1, 1): the rest of the screen is transparent.
TEST(ThumbnailWindows, GIFFramePaintedOnItsTransparentScreen) {
  TempDir dir;
  // The length is given because the bytes contain zeros; without it the string would end at the
  // first one.
  const std::string gif(
      "GIF89a\x04\x00\x03\x00\x80\x00\x00"
      "\xff\x00\x00\x00\x00\xff"
      "\x2c\x01\x00\x01\x00\x02\x00\x01\x00\x00"
      "\x02\x02\x44\x0a\x00"
      "\x3b",
      35);
  const img::Image thumbnail = Thumbnail(dir, "frame.gif", gif);
  // The size is that of the screen, not of the 2x1 frame. Wrong dimensions or channels end the
  // test here, before PixelAt computes offsets from them.
  ASSERT_EQ(thumbnail.Width, 4);
  ASSERT_EQ(thumbnail.Height, 3);
  ASSERT_EQ(thumbnail.Channels, 4);
  EXPECT_EQ(PixelAt(thumbnail, 0, 0).A, 0);
  EXPECT_EQ(PixelAt(thumbnail, 1, 1), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(thumbnail, 2, 1), (RGBA{0, 0, 255, 255}));
  // Just right of the frame and, on the next line, just below it: a frame stretched or repeated
  // over the screen would colour these.
  EXPECT_EQ(PixelAt(thumbnail, 3, 1).A, 0);
  EXPECT_EQ(PixelAt(thumbnail, 1, 2).A, 0);
}

// --- Full decoding through the imaging component ---

// Two frames on a 4x3 screen: red and blue at (1, 1), cleared after it is shown (disposal 2), then red
// and blue at (0, 0).
const std::string kTwoFrameGIF(
    "GIF89a\x04\x00\x03\x00\x80\x00\x00"
    "\xff\x00\x00\x00\x00\xff"
    "\x21\xf9\x04\x08\x00\x00\x00\x00"
    "\x2c\x01\x00\x01\x00\x02\x00\x01\x00\x00"
    "\x02\x02\x44\x0a\x00"
    "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00"
    "\x02\x02\x44\x0a\x00"
    "\x3b",
    58);

TEST(DecodeImageWindows, GIFFramesAreLaidOnTheCanvasWithTheirDisposal) {
  TempDir dir;
  WriteFile(dir / "two.gif", kTwoFrameGIF);
  auto [frames, err] = img::DecodeImage(dir / "two.gif", 10);
  ASSERT_FALSE(err) << err.Message();
  ASSERT_EQ(frames.size(), 2u);
  // Each result is the whole canvas as shown at that moment, so the first frame is found at its
  // offset and the corner beside it is still clear.
  EXPECT_EQ(PixelAt(frames[0], 1, 1), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(frames[0], 0, 0).A, 0);
  EXPECT_EQ(PixelAt(frames[1], 0, 0), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(frames[1], 1, 0), (RGBA{0, 0, 255, 255}));
  // These two pixels belonged to the first frame. Without its disposal they would still be red and
  // blue under the second one.
  EXPECT_EQ(PixelAt(frames[1], 1, 1).A, 0);
  EXPECT_EQ(PixelAt(frames[1], 2, 1).A, 0);
}

TEST(DecodeImageWindows, JPEGAtFullSizeUprightAndWebPRefused) {
  TempDir dir;
  WriteFile(dir / "turned.jpg", kRedJPEG.substr(0, 2) + kTurnedEXIF + kRedJPEG.substr(2));
  auto [frames, err] = img::DecodeImage(dir / "turned.jpg", 1);
  ASSERT_FALSE(err) << err.Message();
  ASSERT_EQ(frames.size(), 1u);
  // Full decoding has to apply the orientation too, just as the thumbnail does.
  EXPECT_EQ(frames[0].Width, 8);
  EXPECT_EQ(frames[0].Height, 16);
  EXPECT_GT(PixelAt(frames[0], 4, 8).R, 200);

  // A 1x1 lossless WebP.
  WriteFile(dir / "a.webp",
            std::string("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88\xfe\x07", 34));
  // The exact text is compared so that a refused format cannot be confused with a file that failed
  // to decode.
  EXPECT_EQ(img::DecodeImage(dir / "a.webp", 1).second.Message(), "decoding WebP is not available in this build");
}

TEST(ThumbnailWindows, ADamagedFileNamesItsFormat) {
  TempDir dir;
  // The first 200 of 289 bytes keep the signature, so the file is still recognised as JPEG, but
  // end before the scan with the picture data.
  WriteFile(dir / "cut.jpg", kRedJPEG.substr(0, 200));
  auto [image, err] = img::MakeThumbnail(dir / "cut.jpg");
  EXPECT_THAT(err.Message(), testing::StartsWith("jpeg: "));
}

}  // namespace
