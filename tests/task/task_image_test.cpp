/*
 * Checks a single image record: which output path an option leads to, what a compression puts on
 * disk, and what a restore or a failed run leaves there. The tests on disk write an image, set its
 * option, run Compress or Restore against scripted tools, then compare file bytes, folder listings
 * and the snapshot. The scripts decide the outcome: 100 bytes of output is smaller than the usual
 * 1000-byte input and gets kept, while 1000 or more is turned down.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "store/cache_name.h"
#include "task/errors.h"
#include "task/registry.h"
#include "task/task_fixture.h"
#include "task/task_image.h"
#include "img/animation_fixtures.h"

namespace task {
namespace {

using task_testing::TaskTest;
using testing_support::ListFolder;
using testing_support::ReadFile;

// One row of the path table: two option strings, then the plan they should give for /in/a.jpg.
// Replacing is compared with the plan's InPlace, and DifferentFormat with its Converted.
struct PathCase {
  std::string OutputDir;
  std::string Format;
  std::string OutputPath;
  bool Replacing;
  bool DifferentFormat;
};

TEST(TaskImagePaths, FollowTheOption) {
  // A new format adds its extension and does not swap it, so a.jpg becomes a.jpg.webp. Converted
  // is expected only together with InPlace: webp_lossy into /out leaves it false. The row
  // /in/./x/.. comes down to /in and so counts as the image's own folder.
  const PathCase cases[] = {
      {"", "", "/in/a.jpg", true, false},
      {"", "webp_lossless", "/in/a.jpg.webp", true, true},
      {"", "webp_lossy", "/in/a.jpg.webp", true, true},
      {"/out/", "", "/out/a.jpg", false, false},
      {"/out", "webp_lossy", "/out/a.jpg.webp", false, false},
      {"/in/", "", "/in/a.jpg", true, false},
      {"/in/./x/..", "", "/in/a.jpg", true, false},
      {"/in", "webp_lossless", "/in/a.jpg.webp", true, true},
      {"", "avif", "/in/a.jpg.avif", true, true},
      {"/out", "avif", "/out/a.jpg.avif", false, false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.OutputDir + " " + c.Format);
    auto image = task_testing::Record("/in/a.jpg", 10);
    TaskImagePeer::SetOption(*image, {c.OutputDir, c.Format});
    EXPECT_EQ(TaskImagePeer::Plan(*image).Output, c.OutputPath);
    EXPECT_EQ(TaskImagePeer::Plan(*image).InPlace, c.Replacing);
    EXPECT_EQ(TaskImagePeer::Plan(*image).Converted, c.DifferentFormat);
    // An option changes only the plan: until a compression commits, the original is the image's
    // own path and there is no compressed path.
    EXPECT_EQ(image->OriginalImagePath(), "/in/a.jpg");
    EXPECT_EQ(image->CompressedImagePath(), "");
  }
}

TEST(TaskImageIdentity, RegistryNumbersFromOneAlongThePathsAndFieldsStartEmpty) {
  Registry registry(std::make_shared<Workspace>("", img::Tools{}));
  // /b.png is passed first, yet /a.png gets number 1, as numbers follow the sorted paths. The
  // second call repeats /a.png, which is listed already, so it yields one record only, /c.png with
  // number 3.
  const std::vector<ImagePtr> first = registry.Add({{"/b.png", {"b.png", 5}}, {"/a.png", {"a.png", 7}}});
  const std::vector<ImagePtr> second = registry.Add({{"/a.png", {"a.png", 7}}, {"/c.png", {"c.png", 9}}});
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0]->ID() + first[0]->Path + first[1]->ID() + first[1]->Path + second[0]->ID() + second[0]->Path,
            "1/a.png2/b.png3/c.png");
  EXPECT_EQ(first[1]->OriginalSize, 5);
  EXPECT_FALSE(first[1]->Snapshot()->IsCompressed);
  EXPECT_EQ(first[1]->Snapshot()->CompressedSize, 0);
}

class TaskImageCompress : public TaskTest {
 protected:
  // The recorded size of 1000 matches MakeImage's default, so tools that write 100 bytes give a
  // smaller output.
  std::shared_ptr<TaskImage> Image(const std::string& name, const std::string& format, Option option = {}) {
    auto image = NewImage(MakeImage(name, format), 1000);
    TaskImagePeer::SetOption(*image, std::move(option));
    return image;
  }
  static bool Compressed(TaskImage& image) { return image.Snapshot()->IsCompressed; }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type
    // that st_mode also carries.
    return st.st_mode & 07777;
  }
};

TEST_F(TaskImageCompress, InPlaceKeepsABackupAndReplacesTheImageWhole) {
  tools_.AddAllWritingZeros(100);
  auto image = Image("a.png", "png");
  ::chmod(image->Path.c_str(), 0640);
  const std::string before = ReadFile(image->Path);

  ASSERT_TRUE(image->Compress().Err.Ok());
  const std::string backup = TaskImagePeer::BackupPath(*image);
  // Finding the text at position 0 makes this a test for a prefix: the backup folder, the image's
  // cache name and a dot. What follows the dot is left open.
  EXPECT_EQ(backup.rfind(BackupFolder() + "/" + store::CacheName(image->Path) + ".", 0), 0u) << backup;
  EXPECT_EQ(ReadFile(image->Path), std::string(100, '\0'));
  // A file newly made under the common umask 022 would have mode 0644, so 0640 shows that the
  // image's own mode was carried over to the result.
  EXPECT_EQ(Mode(image->Path), 0640u);
  EXPECT_EQ(ReadFile(backup), before);
  EXPECT_EQ(ListFolder(images_), "a.png");  // no scratch copy left
  EXPECT_TRUE(image->Snapshot()->IsCompressed);
  EXPECT_EQ(image->Snapshot()->CompressedSize, 100);
  {
    EXPECT_EQ(image->OriginalImagePath(), backup);
    EXPECT_EQ(image->CompressedImagePath(), image->Path);
  }

  // A second run must be refused and not repeated: a backup made now would store the 100-byte
  // result as if it were the original.
  EXPECT_TRUE(image->Compress().Err.Is(errorAlreadyCompressed));
  EXPECT_EQ(ReadFile(image->Path), std::string(100, '\0'));

  ASSERT_TRUE(image->Restore().Ok());
  EXPECT_EQ(ReadFile(image->Path), before);
  EXPECT_EQ(Mode(image->Path), 0640u);
  EXPECT_EQ(ListFolder(BackupFolder()), "");
  EXPECT_FALSE(image->Snapshot()->IsCompressed);
  EXPECT_EQ(image->Snapshot()->CompressedSize, 0);
  // The first restore put the record back to its starting state, so a second one has nothing to
  // undo and says so.
  EXPECT_TRUE(image->Restore().Is(errorNotCompressed));
}

TEST_F(TaskImageCompress, EachFormatGoesToItsCompressorByContent) {
  tools_.AddAllWritingZeros(100);
  const std::pair<std::string, std::string> cases[] = {
      {"png", "pngquant-mod"}, {"jpg", "cjpeg-mod"}, {"gif", "gifsicle"}};
  for (const auto& [format, tool] : cases) {
    SCOPED_TRACE(format);
    // The name ends in .jpeg for each format, so only the signature can lead to the right tool:
    // png-named.jpeg has to reach pngquant-mod.
    auto image = Image(format + "-named.jpeg", format);
    ASSERT_TRUE(image->Compress().Err.Ok());
    // The log runs on across the cases, which does no harm as each looks for a different tool.
    EXPECT_NE(tools_.CallLog().find(tool + " "), std::string::npos);
    EXPECT_EQ(ReadFile(image->Path), std::string(100, '\0'));
  }
}

TEST_F(TaskImageCompress, WebpInPlaceReplacesTheImageWithASibling) {
  tools_.AddAllWritingZeros(100);
  auto image = Image("photo.png", "png", {"", "webp_lossy"});
  const std::string before = ReadFile(image->Path);

  ASSERT_TRUE(image->Compress().Err.Ok());
  // The output has taken the image's place: photo.png is gone from the folder, and its bytes are
  // found through OriginalImagePath alone until the restore.
  EXPECT_EQ(ListFolder(images_), "photo.png.webp");
  // The tool writes a scratch file beside the output, which takes the output's name only on success.
  EXPECT_THAT(tools_.CallLog(),
              testing::MatchesRegex(".*cwebp -o " + images_ + "/\\.zorv-[a-zA-Z0-9]{6}/photo\\.png\\.webp .*"));
  // By convention, -- ends a command's options, so a path after it is not read as a flag even if
  // it begins with a dash.
  EXPECT_THAT(tools_.CallLog(), testing::HasSubstr(" -- " + image->Path));
  { EXPECT_EQ(ReadFile(image->OriginalImagePath()), before); }

  ASSERT_TRUE(image->Restore().Ok());
  EXPECT_EQ(ListFolder(images_), "photo.png");
  EXPECT_EQ(ReadFile(image->Path), before);
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

TEST_F(TaskImageCompress, OutputElsewhereLeavesTheImageAlone) {
  tools_.AddAllWritingZeros(100);
  const std::string out = temp_ / "out";
  std::filesystem::create_directories(out);
  // The folder is given with a trailing slash, which must not end up doubled in the output path
  // checked below.
  auto image = Image("a.gif", "gif", {out + "/", ""});
  const std::string before = ReadFile(image->Path);

  ASSERT_TRUE(image->Compress().Err.Ok());
  EXPECT_EQ(ReadFile(out + "/a.gif"), std::string(100, '\0'));
  EXPECT_EQ(ReadFile(image->Path), before);
  // The image itself is not written to, so it needs no backup and stays its own original.
  EXPECT_EQ(TaskImagePeer::BackupPath(*image), "");
  {
    EXPECT_EQ(image->OriginalImagePath(), image->Path);
    EXPECT_EQ(image->CompressedImagePath(), out + "/a.gif");
  }

  // Undoing here means deleting the output; the image has nothing to get back.
  ASSERT_TRUE(image->Restore().Ok());
  EXPECT_EQ(ListFolder(out), "");
  EXPECT_EQ(ReadFile(image->Path), before);
}

// An output folder that is the image's own folder under another spelling must be treated as in place:
// otherwise the image would be overwritten without a backup, and a restore would delete it.
TEST_F(TaskImageCompress, AnOutputFolderAliasingTheImageFolderIsInPlace) {
  const std::string link = temp_ / "alias";
  // Unlike /in/./x/.. in the path table, a symbolic link cannot be resolved from the text of the
  // path: the file system has to be asked whether both names lead to one folder.
  std::filesystem::create_directory_symlink(images_, link);
  for (const std::string& format : {std::string(), std::string("webp_lossy")}) {
    SCOPED_TRACE(format);
    auto image = Image("a.png", "png", {link, format});
    const std::string before = ReadFile(image->Path);
    EXPECT_TRUE(TaskImagePeer::Plan(*image).InPlace);
    EXPECT_EQ(TaskImagePeer::Plan(*image).Converted, !format.empty());

    // The first run gives 5000 bytes, more than the image's 1000, and must roll back. The same
    // record is then compressed to 100 bytes, which shows that a refused result does not bar
    // another try.
    tools_.AddAllWritingZeros(5000);
    EXPECT_TRUE(image->Compress().Err.Is(ErrorCompressLarger));
    EXPECT_EQ(ReadFile(image->Path), before);
    EXPECT_EQ(ListFolder(images_), "a.png");

    tools_.AddAllWritingZeros(100);
    ASSERT_TRUE(image->Compress().Err.Ok());
    EXPECT_NE(TaskImagePeer::BackupPath(*image), "");
    // Comparing the message with an empty string prints the error's text on failure, which a plain
    // check of Ok() would not.
    ASSERT_EQ(image->Restore().Message(), "");
    EXPECT_EQ(ReadFile(image->Path), before);
    EXPECT_EQ(ListFolder(images_), "a.png");
  }
}

TEST_F(TaskImageCompress, OutputsNotSmallerRollBack) {
  // 1000 is exactly the input's size and 2000 is above it. Equal counts as not smaller, so both
  // must be rolled back.
  for (int size : {1000, 2000}) {
    SCOPED_TRACE(size);
    tools_.AddAllWritingZeros(size);
    for (const Option& option : {Option{}, Option{"", "webp_lossless"}}) {
      auto image = Image("a.png", "png", option);
      const std::string before = ReadFile(image->Path);
      EXPECT_TRUE(image->Compress().Err.Is(ErrorCompressLarger));
      EXPECT_EQ(ReadFile(image->Path), before);
      EXPECT_EQ(ListFolder(images_), "a.png");
      EXPECT_EQ(ListFolder(BackupFolder()), "");
      EXPECT_FALSE(Compressed(*image));
      // The snapshot keeps the size of the rejected output, so a CompressedSize other than 0 does
      // not mean that a result was kept; IsCompressed tells that.
      EXPECT_EQ(image->Snapshot()->CompressedSize, size);
    }
  }
}

TEST_F(TaskImageCompress, AFailingCompressorLeavesTheImageUntouched) {
  // The tool writes 10 bytes before it fails, which would pass as a smaller result; the exit
  // status 1 is what marks it as worthless. Without an output path the bytes go to /dev/null.
  tools_.AddAll("head -c 10 /dev/zero > \"${out:-/dev/null}\"; echo broken >&2; exit 1");
  for (const char* format : {"png", "jpg", "gif"}) {
    SCOPED_TRACE(format);
    auto image = Image(std::string("a.") + format, format);
    const std::string before = ReadFile(image->Path);
    const base::Error err = image->Compress().Err;
    EXPECT_TRUE(err);
    EXPECT_FALSE(err.Is(ErrorCompressLarger));
    EXPECT_EQ(ReadFile(image->Path), before);
    EXPECT_EQ(ListFolder(images_), std::string("a.") + format);
    EXPECT_EQ(ListFolder(BackupFolder()), "");
    EXPECT_FALSE(Compressed(*image));
    // Taken away so that the folder listing of the next format holds one name only.
    std::filesystem::remove(image->Path);
  }
}

TEST_F(TaskImageCompress, RefusesWhatItCannotCompressWithoutRunningATool) {
  tools_.AddAllWritingZeros(100);
  testing_support::WriteFile(images_ + "/short.png", "\x89PN");
  // A bitmap named .png, a file of 3 bytes where the PNG signature here has 4, and a path with no
  // file behind it: all three get the same error.
  const std::shared_ptr<TaskImage> refused[] = {
      Image("bitmap.png", "bmp"),
      NewImage(images_ + "/short.png", 3),
      NewImage(images_ + "/missing.png", 3),
  };
  for (const auto& image : refused) {
    SCOPED_TRACE(image->Path);
    EXPECT_TRUE(image->Compress().Err.Is(ErrorFormatNotSupported));
  }
  auto unknown = Image("a.png", "png", {"", "heic"});
  const std::string before = ReadFile(unknown->Path);
  // Here the image is fine and the option is not, so the error names the unknown format and is not
  // the one for unsupported images.
  EXPECT_EQ(unknown->Compress().Err.Message(), "unknown output format \"heic\"");
  EXPECT_EQ(ReadFile(unknown->Path), before);
  EXPECT_EQ(ListFolder(BackupFolder()), "");
  // Nothing clears the log in between, so this one check covers all four images.
  EXPECT_EQ(tools_.CallLog(), "");
}

TEST_F(TaskImageCompress, AFailedRollBackKeepsTheBackupUntilARetrySucceeds) {
  tools_.AddAllWritingZeros(100);
  auto image = Image("a.png", "png");
  const std::string before = ReadFile(image->Path);
  ASSERT_TRUE(image->Compress().Err.Ok());
  const std::string backup = TaskImagePeer::BackupPath(*image);
  // With the backup moved aside, the restore finds nothing to bring back and has to fail.
  std::filesystem::rename(backup, backup + ".away");

  EXPECT_TRUE(image->Restore());
  // The record still counts as compressed and still names the same backup. Had it let go of
  // either, the retry below could not find the original.
  EXPECT_TRUE(Compressed(*image));
  EXPECT_EQ(TaskImagePeer::BackupPath(*image), backup);
  EXPECT_EQ(ReadFile(image->Path), std::string(100, '\0'));
  EXPECT_EQ(ListFolder(images_), "a.png");

  std::filesystem::rename(backup + ".away", backup);
  ASSERT_TRUE(image->Restore().Ok());
  EXPECT_EQ(ReadFile(image->Path), before);
  EXPECT_FALSE(Compressed(*image));
}

TEST_F(TaskImageCompress, AFailedBackupRunsNoTool) {
  tools_.AddAllWritingZeros(100);
  // The workspace goes first because it holds the cache folder that is deleted next. A plain file
  // then takes the folder's path, so no backup can be written below it. Reopen still expects the
  // store to open, so the trouble must come up in Compress.
  workspace_.reset();
  std::filesystem::remove_all(temp_ / "cache");
  testing_support::WriteFile(temp_ / "cache", "a file where the cache folder should be");
  Reopen();
  auto image = Image("a.png", "png");
  EXPECT_TRUE(image->Compress().Err);
  EXPECT_EQ(tools_.CallLog(), "");
  EXPECT_FALSE(Compressed(*image));
}

// A result is kept only when it shows the same picture, as many frames of the same size; an animated PNG
// takes the lossless step alone, never the quantizer, which keeps its first frame.
TEST_F(TaskImageCompress, AResultThatIsNotTheSamePictureRollsBack) {
  const std::string frame = PNGBytes(16, true);
  const std::string animated = img_testing::AnimatedPNG(16, 16, {{frame}, {frame}});
  // Output is what the tools produce whatever they are given, Queued the option of the image, and
  // Want the error that must follow.
  struct Case {
    std::string Name, Input, Output;
    task::Option Queued;
    base::Error Want;
  } cases[] = {
      {"smaller picture", PNGBytes(16, true), PNGBytes(8, false), {}, ErrorChangedSize},
      {"animation made still", animated, PNGBytes(16, false), {}, ErrorLostFrames},
      {"animation made a still WebP", animated, PNGBytes(16, false), {"", "webp_lossy"}, ErrorLostFrames},
      {"animation asked for as AVIF", animated, PNGBytes(16, false), {"", "avif"}, ErrorAnimationAsAVIF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::WriteFile(temp_ / "result", c.Output);
    tools_.AddAll("cat '" + temp_ / "result" + "' > \"${out:-/dev/stdout}\"");
    // The first case is a still picture, whose log may name the quantizer; kept, it would upset
    // the check on the animated cases.
    tools_.ClearCalls();
    testing_support::WriteFile(images_ + "/a.png", c.Input);
    auto image = NewImage(images_ + "/a.png", static_cast<int64_t>(c.Input.size()));
    TaskImagePeer::SetOption(*image, c.Queued);
    EXPECT_TRUE(image->Compress().Err.Is(c.Want));
    EXPECT_EQ(ReadFile(image->Path), c.Input);
    EXPECT_EQ(ListFolder(images_), "a.png");
    EXPECT_EQ(ListFolder(BackupFolder()), "");
    if (c.Input == animated) {
      EXPECT_THAT(tools_.CallLog(), testing::Not(testing::HasSubstr("pngquant-mod")));
    }
    // This request is refused before a tool runs. In the other cases the result has to exist
    // before it can be judged.
    if (c.Want.Is(ErrorAnimationAsAVIF)) {
      EXPECT_EQ(tools_.CallLog(), "");
    }
  }
}

// Someone else's change to the image while the tools ran must survive: such a compression is not
// committed, and nothing it made is left behind.
TEST_F(TaskImageCompress, AnImageChangedOnDiskMeanwhileIsLeftAsItIs) {
  // The image is written into, which keeps its inode, replaced by another file under its name,
  // which changes the inode, or deleted. The second string is the content expected afterwards,
  // empty for the deleted file.
  const std::pair<std::string, std::string> changes[] = {
      {"printf edited > \"$in\"", "edited"},
      {"printf new > \"$in.new\" && mv \"$in.new\" \"$in\"", "new"},
      {"rm \"$in\"", ""},
  };
  for (const auto& [change, after] : changes) {
    SCOPED_TRACE(change);
    // advpng and advdef do nothing here, so the change comes from the other tools. These still
    // write 100 bytes, a result small enough to be kept if the change went unnoticed.
    tools_.AddAll("case \"$(basename \"$0\")\" in advpng|advdef) ;; *) " + change +
                  "; head -c 100 /dev/zero > \"$out\" ;; esac");
    for (const Option& option : {Option{}, Option{"", "webp_lossy"}}) {
      auto image = Image("a.png", "png", option);
      EXPECT_TRUE(image->Compress().Err);
      EXPECT_EQ(ReadFile(image->Path), after);
      EXPECT_EQ(ListFolder(images_), after.empty() ? "" : "a.png");
      EXPECT_EQ(ListFolder(BackupFolder()), "");
      EXPECT_FALSE(Compressed(*image));
    }
  }
}

// A commit that lands between finding the untouched image and opening it moves it into the backup; the
// open is then made again there, never on the compressed file.
TEST_F(TaskImageCompress, OpeningTheOriginalAsACommitLandsReadsTheUntouchedImage) {
  tools_.AddAllWritingZeros(100);
  auto image = Image("a.png", "png");
  const std::string before = ReadFile(image->Path);
  std::vector<std::string> opened;
  // The first call compresses the image before it reads, so the path it was given now holds 100
  // zeros, and OpenOriginal has to call again with the backup's path. The path is noted after the
  // compression, so the second call finds the list filled and only reads. Compress runs inside the
  // callback, so OpenOriginal must not hold a lock then that Compress needs.
  const std::string content = image->OpenOriginal([&](const std::string& path) {
    if (opened.empty()) {
      EXPECT_TRUE(image->Compress().Err.Ok());
    }
    opened.push_back(path);
    return ReadFile(path);
  });
  EXPECT_EQ(content, before);
  EXPECT_EQ(opened, (std::vector<std::string>{image->Path, TaskImagePeer::BackupPath(*image)}));
}

// An output in place is read by the same people as the image was, and KeepDates leaves folders sorted by
// date as they were.
TEST_F(TaskImageCompress, OutputsInPlaceKeepTheImagesModeOwnerAndOnRequestItsDate) {
  tools_.AddAllWritingZeros(100);
  struct Case {
    std::string Format;
    std::string OptionFormat;
    mode_t Mode;
    bool KeepDates;
  };
  const Case cases[] = {{"png", "", 0640, false},
                        {"jpg", "", 0604, true},
                        {"gif", "", 0640, true},
                        {"png", "webp_lossy", 0604, false},
                        {"jpg", "webp_lossless", 0640, true}};
  const bool root = ::geteuid() == 0;
  int n = 0;
  for (const Case& c : cases) {
    Option option{"", c.OptionFormat, c.KeepDates};
    // The counter gives each case a file of its own, from i0.png to i4.jpg.
    auto image = Image("i" + std::to_string(n++) + "." + c.Format, c.Format, option);
    ::chmod(image->Path.c_str(), c.Mode);
    if (root) {
      ASSERT_EQ(::chown(image->Path.c_str(), 1234, 5678), 0);
    }
    // A date 30 days back cannot be mistaken for that of a file written during the test.
    const auto taken = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    std::filesystem::last_write_time(image->Path, taken);

    ASSERT_TRUE(image->Compress().Err.Ok()) << c.Format << " " << c.OptionFormat;
    // Asked of the image, as a converted output has another name: the fourth case ends up in
    // i3.png.webp.
    const std::string output = image->CompressedImagePath();
    EXPECT_EQ(Mode(output) & 07777, c.Mode) << output;
    // Both sides are booleans, so this checks two things: with KeepDates the dates must match, and
    // without it they must differ.
    EXPECT_EQ(std::filesystem::last_write_time(output) == taken, c.KeepDates) << output;
    struct stat st {};
    ::stat(output.c_str(), &st);
    // Owner and group can only be given where the process may (as root); elsewhere they are its own anyway.
    if (root) {
      EXPECT_EQ(std::make_pair(st.st_uid, st.st_gid), std::make_pair(1234u, 5678u)) << output;
    }
  }
}

}  // namespace
}  // namespace task
