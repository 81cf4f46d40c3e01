// The whole workflow with the real compressors of the tool folder on real PNG, JPEG and GIF files: in
// place and into another folder, to each image's own format and to both WebP formats, each round undone
// by a restore that must give back the untouched files byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e/web_support.h"

namespace {

using testing::AnyOf;
using testing::HasSubstr;
using testing_support::ChildProcess;
using testing_support::ImageServer;
using testing_support::ReadFile;
using testing_support::ReadTexts;
using testing_support::TempDir;
using testing_support::WsClient;

// Builds a tool folder with the project's script, makes a PNG, a JPEG and an animated GIF, and
// sends them through six rounds of compress, check and restore. Run() starts the programs for this
// setup and fails the test with their standard error if one does not exit with 0. The rounds share
// one server, one WebSocket and the same three files, so each round must read all its events and
// restore each image, or the next one starts from the wrong state. The bytes read before the first
// round are the measure for all of them.
void Run(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess child(program, args);
  ASSERT_EQ(child.Wait(std::chrono::seconds(60)), 0) << program << ": " << child.Stderr();
}

std::string BuildToolFolder(const TempDir& dir) {
  const std::string tools = dir / "tools";
  Run("/bin/bash", {std::string(ZORV_SOURCE_DIR) + "/tools/build-toolfolder.sh", tools});
  return tools;
}

// Photo-like images: blurred fractal noise, and a two-frame animation.
void MakeImages(const std::string& dir) {
  const std::string convert = "/usr/bin/convert";
  // The fixed seed is meant to give the same noise on each run, and the blur smooths it so that it
  // compresses more like a photo.
  const std::vector<std::string> plasma = {"-seed", "7", "-size", "320x240", "plasma:fractal", "-blur", "0x1"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> args = plasma;
    // The output file has to come last, after the arguments that the three images share.
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
  };
  Run(convert, with({dir + "/a.png"}));
  Run(convert, with({"-quality", "95", dir + "/b.jpg"}));
  // The second frame is a copy of the first, shifted by 20 and 10 pixels; 200 colours stay within
  // the 256 of a GIF palette.
  Run(convert, with({"(", "-clone", "0", "-roll", "+20+10", ")", "-loop", "0", "-delay", "10", "-colors", "200",
                     dir + "/c.gif"}));
}

struct Round {
  std::string Option;
  bool Elsewhere;
  // A lossy round must make each image smaller; in the others a result that is not smaller is
  // accepted.
  bool Lossy;
};

TEST(RealToolsWorkflow, CompressesEveryWayAndRestoresTheUntouchedFiles) {
  TempDir toolRoot;
  // toolRoot is declared first so that the tool folder outlives the server that runs the tools.
  ImageServer server(BuildToolFolder(toolRoot));
  MakeImages(server.Images());
  // Kept in path order because the ids follow it: names[0] is image 1, names[2] is image 3.
  const std::vector<std::string> names = {"a.png", "b.jpg", "c.gif"};
  std::map<std::string, std::string> originals;
  for (const std::string& name : names) originals[name] = ReadFile(server.Images() + "/" + name);
  server.Post("/include", "{\"paths\":" + ImageServer::JSONTexts({server.Images()}) + "}");

  const std::string out = server.Root() / "out";
  std::filesystem::create_directories(out);
  // One round gives the output folder with a slash at the end, which has to work like the plain
  // form.
  const Round rounds[] = {
      {"{}", false, false},
      {"{\"format\":\"webp_lossy\"}", false, true},
      {"{\"format\":\"webp_lossless\"}", false, false},
      {"{\"outputDir\":\"" + out + "\"}", true, false},
      {"{\"outputDir\":\"" + out + "/\",\"format\":\"webp_lossy\"}", true, true},
      {"{\"outputDir\":\"" + out + "\",\"format\":\"webp_lossless\"}", true, false},
  };
  // Opened before the first round and kept for all of them, so events left unread would be taken
  // for the next round's.
  WsClient ws(server.Port());
  ASSERT_TRUE(ws.Open());
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.Option);
    server.Post("/compress", "{\"ids\":[],\"option\":" + round.Option + "}");
    // Three images with two events each, a start and a result.
    const std::vector<std::string> events = ReadTexts(ws, 6);
    ASSERT_EQ(events.size(), 6u);
    for (const std::string& event : events) {
      EXPECT_THAT(event, AnyOf(HasSubstr("COMPRESS_START"), HasSubstr("COMPRESS_SUCCESS"),
                               HasSubstr("\"error\":\"COMPRESS_LARGER\"")));
      if (round.Lossy) {
        EXPECT_THAT(event, testing::Not(HasSubstr("COMPRESS_LARGER")));
      }
    }
    std::vector<bool> compressed(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string id = std::to_string(i + 1);
      // Must hold in each round, whether the file on disk has been replaced or not.
      EXPECT_EQ(server.Get("/image/" + id + "/original").Body, originals[names[i]]) << names[i];
      const auto answer = server.Get("/image/" + id + "/compressed");
      // Only an image with a smaller result has a compressed version to serve, so the status tells
      // the two outcomes apart.
      compressed[i] = answer.Status == 200;
      if (compressed[i]) {
        EXPECT_LT(answer.Body.size(), originals[names[i]].size()) << names[i];
      }
    }
    // Names all three ids, including images whose result was not smaller; the answer is a success
    // for them too.
    EXPECT_EQ(server.Post("/restore", "{\"ids\":[\"1\",\"2\",\"3\"]}").Body, "{\"success\":true}");
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      EXPECT_EQ(ReadFile(server.Images() + "/" + name), originals[name]) << name;
      // A restore deletes a committed output elsewhere; a result that was not smaller stays there.
      if (compressed[i]) {
        // Both possible names are checked, since a WebP round adds the suffix and the others keep
        // the name.
        EXPECT_FALSE(std::filesystem::exists(out + "/" + name + ".webp")) << name;
        EXPECT_FALSE(std::filesystem::exists(out + "/" + name)) << name;
      }
    }
    // The count also catches a WebP output or a temporary file left beside the images.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(server.Images()), {}), 3);
  }
}

}  // namespace
