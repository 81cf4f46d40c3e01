// zorv.exe under Wine with the real tool folder built for Windows, laid out as the zip has it (the tools
// folder beside zorv.exe, no -binDir), on real PNG, JPEG and GIF files in a folder whose name has a space and
// letters outside every ANSI code page: compressed in place, as WebP lossy and lossless and as AVIF into folders,
// each round checked (compressed or kept as not smaller, metadata kept, no tool left running) and undone
// by a restore that must give back every original byte for byte. The same tool versions run on Linux, so
// the Linux build's command line, given the same files, must write the same bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "support/server_process.h"
#include "support/test_support.h"
#include "support/ws_client.h"
#include "tools/tool_fixtures.h"
#include "wine/wine_support.h"

namespace {

using testing::AnyOf;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_support::ChildProcess;
using testing_support::ReadFile;
using testing_support::ServerProcess;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::WsClient;
using wine_test::JSONText;
using wine_test::WinPath;

const std::string kFolder = "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe \xc3\xbc 2024";  // "Фото ü 2024"

void Run(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess child(program, args);
  ASSERT_EQ(child.Wait(std::chrono::seconds(120)), 0) << program << ": " << child.Stderr();
}

// A phone photo stored turned (EXIF orientation 6) with an ICC profile, XMP, IPTC and a comment; photo-like
// JPEG, PNG and GIF files (an animation); a PNG with a colour profile; one too small to get smaller.
std::map<std::string, std::string> MakeImages(const std::string& dir, const tools_test::PhotoMetadata& phone) {
  std::filesystem::create_directories(dir);
  WriteFile(dir + "/phone.jpg", tools_test::MakeQuadrantJPEG(phone.Markers));
  WriteFile(dir + "/../profile.icc", tools_test::MakeICCProfile(3000));
  const std::vector<std::string> plasma = {"-seed", "7", "-size", "320x240", "plasma:fractal", "-blur", "0x1"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> made = {
      {"photo.jpg", {"-quality", "95"}},
      {"art.png", {}},
      {"profiled.png", {"-profile", dir + "/../profile.icc"}},
      {"anim.gif", {"(", "-clone", "0", "-roll", "+20+10", ")", "-loop", "0", "-delay", "10", "-colors", "200"}},
  };
  for (const auto& [name, options] : made) {
    std::vector<std::string> args = plasma;
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir + "/" + name);
    Run("/usr/bin/convert", args);
  }
  Run("/usr/bin/convert", {"-size", "1x1", "xc:white", dir + "/tiny.png"});
  std::map<std::string, std::string> originals;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    originals[entry.path().filename()] = ReadFile(entry.path());
  }
  return originals;
}

// One compression of every image, and where it writes each image's result.
struct Round {
  std::string Name;
  std::string Format;        // "" keeps each image's format
  std::string OutputFolder;  // relative to the test's root; "" replaces in place
  std::string Refused;       // the image this format cannot hold, refused before any tool runs
  std::string OutputName(const std::string& name) const {
    if (Format.empty()) return name;
    return name + (Format == "avif" ? ".avif" : ".webp");
  }
};

const Round kRounds[] = {
    {"in place", "", "", ""},
    {"WebP lossy into a folder", "webp_lossy", "out lossy", ""},
    {"WebP lossless into a folder", "webp_lossless", "out lossless", ""},
    {"AVIF into a folder", "avif", "out avif", "anim.gif"},
};

// The metadata of the results that keep them: the phone photo's markers, in a JPEG or a WebP, the PNG's
// profile in its WebP (pngquant drops it, on Linux too), the GIF's animation.
void ExpectMetadataKept(const Round& round, const std::string& name, const std::string& output,
                        const tools_test::PhotoMetadata& phone) {
  SCOPED_TRACE(name);
  if (round.Format == "avif") return;  // the AVIF adapter's own tests read its metadata
  if (round.Format.empty()) {
    if (name == "phone.jpg") {
      const auto markers = tools_test::MetadataMarkers(output);
      ASSERT_FALSE(markers.empty());
      EXPECT_EQ(std::vector<tools_test::Marker>(markers.begin() + 1, markers.end()), phone.Markers);
    }
    return;
  }
  const auto chunks = tools_test::RiffChunks(output);
  const auto chunk = [&](const std::string& type) { return chunks.contains(type) ? chunks.at(type) : ""; };
  if (name == "phone.jpg") {
    std::string upright = phone.EXIF;
    upright[tools_test::kEXIFOrientationOffset] = 1;
    EXPECT_EQ(chunk("EXIF"), upright);
    EXPECT_EQ(chunk("ICCP"), phone.ICC);
    EXPECT_EQ(chunk("XMP "), phone.XMP);
    const tools_test::Decoded image = tools_test::DecodeWebp(output);
    EXPECT_EQ(image.Width, 48);  // turned upright: stored 64x48
    EXPECT_EQ(image.Height, 64);
  }
  if (name == "profiled.png") {
    EXPECT_FALSE(chunk("ICCP").empty());
  }
  if (name == "anim.gif") {
    EXPECT_TRUE(chunks.contains("ANIM"));
  }
}

// zorv.exe and its tool folder copied into a folder of their own, as a user unpacks the zip.
std::string Install(const TempDir& root) {
  const std::string folder = root / "zorv";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(ZORV_BINARY, folder + "/zorv.exe");
  std::filesystem::copy(ZORV_WINDOWS_TOOLS, folder + "/tools", std::filesystem::copy_options::recursive);
  return folder;
}

// The image IDs by file name from an include answer.
std::map<std::string, std::string> IDsByName(const std::string& answer) {
  std::map<std::string, std::string> ids;
  const std::regex file("\"id\":\"([0-9]+)\",\"originalSize\":[0-9]+,\"path\":\"[^\"]*\\\\\\\\([^\"\\\\]+)\"");
  for (std::sregex_iterator it(answer.begin(), answer.end(), file), end; it != end; ++it) {
    ids[(*it)[2]] = (*it)[1];
  }
  return ids;
}

using Outputs = std::map<std::string, std::string>;  // result bytes by "ROUND/NAME"

// The Linux build's command line on copies of the same files, with the Linux tool folder: what it
// compressed, by "ROUND/NAME", as the server's rounds are recorded.
Outputs LinuxOutputs(const std::map<std::string, std::string>& originals) {
  TempDir root;
  const std::string tools = root / "tools";
  Run("/bin/bash", {std::string(ZORV_SOURCE_DIR) + "/tools/build-toolfolder.sh", tools, ZORV_LINUX_BUILD});
  Outputs outputs;
  int count = 0;
  for (const Round& round : kRounds) {
    const std::string images = root / ("images " + std::to_string(++count));
    std::filesystem::create_directories(images);
    for (const auto& [name, bytes] : originals) WriteFile(images + "/" + name, bytes);
    std::vector<std::string> args = {"compress", "-json", "-binDir", tools, "-cacheDir", root / "cache"};
    const std::string out = round.OutputFolder.empty() ? images : root / round.OutputFolder;
    if (!round.Format.empty()) args.insert(args.end(), {"-format", round.Format, "-outputDir", out});
    std::filesystem::create_directories(out);
    args.push_back(images);
    ChildProcess zorv(ZORV_LINUX_BINARY, args);
    EXPECT_EQ(zorv.Wait(std::chrono::seconds(120)), round.Refused.empty() ? 0 : 1) << zorv.Stdout() << zorv.Stderr();
    const std::string report = zorv.Stdout();
    const std::regex compressed("\"path\":\"[^\"]*/([^\"/]+)\",\"status\":\"compressed\"");
    for (std::sregex_iterator it(report.begin(), report.end(), compressed), end; it != end; ++it) {
      const std::string name = (*it)[1];
      outputs[round.Name + "/" + name] = ReadFile(out + "/" + round.OutputName(name));
    }
  }
  return outputs;
}

TEST(WineRealTools, CompressesEveryWayKeepsMetadataRestoresAndMatchesTheLinuxBuild) {
  TempDir root;
  const tools_test::PhotoMetadata phone = tools_test::MakePhotoMetadata(6);
  const std::string folder = root / "images/" + kFolder;
  const std::map<std::string, std::string> originals = MakeImages(folder, phone);
  const std::string installed = Install(root);
  ServerProcess server({"-cacheDir", WinPath(root / "cache")}, {{"WINEDEBUG", "-all"}}, {"/usr/bin/wine"},
                       installed + "/zorv.exe");
  const auto post = [&](const std::string& path, const std::string& body) {
    return testing_support::Request(server.Port(), "POST", path, body).Body;
  };
  const std::map<std::string, std::string> ids =
      IDsByName(post("/include", "{\"paths\":[" + JSONText(WinPath(folder)) + "]}"));
  ASSERT_EQ(ids.size(), originals.size());
  WsClient ws(server.Port());
  ASSERT_TRUE(ws.Open());

  Outputs windows;
  for (const Round& round : kRounds) {
    SCOPED_TRACE(round.Name);
    const std::string out = round.OutputFolder.empty() ? folder : root / round.OutputFolder;
    std::filesystem::create_directories(out);
    const std::string option =
        round.Format.empty() ? "{}"
                             : "{\"format\":\"" + round.Format + "\",\"outputDir\":" + JSONText(WinPath(out)) + "}";
    post("/compress", "{\"ids\":[],\"option\":" + option + "}");
    const std::vector<std::string> events = wine_test::ReadTexts(ws, 2 * ids.size());
    ASSERT_EQ(events.size(), 2 * ids.size()) << server.Stdout();
    for (const std::string& event : events) {
      const bool refused =
          !round.Refused.empty() && event.find("\"id\":\"" + ids.at(round.Refused) + "\"") != std::string::npos;
      if (refused && event.find("COMPRESS_FAILED") != std::string::npos) {
        EXPECT_THAT(event, HasSubstr("\"reason\":\"an animation cannot be written as AVIF"));
        continue;
      }
      EXPECT_THAT(event, AnyOf(HasSubstr("COMPRESS_START"), HasSubstr("COMPRESS_SUCCESS"),
                               HasSubstr("\"error\":\"COMPRESS_LARGER\"")));
    }
    EXPECT_THAT(wine_test::ProcessesMentioning(WinPath(installed + "/tools")), IsEmpty());
    for (const auto& [name, id] : ids) {
      const auto answer = testing_support::Request(server.Port(), "GET", "/image/" + id + "/compressed");
      if (answer.Status != 200) continue;
      EXPECT_LT(answer.Body.size(), originals.at(name).size()) << name;
      EXPECT_EQ(ReadFile(out + "/" + round.OutputName(name)), answer.Body) << name;
      ExpectMetadataKept(round, name, answer.Body, phone);
      windows[round.Name + "/" + name] = answer.Body;
    }
    std::string all;
    for (const auto& [name, id] : ids) all += (all.empty() ? "\"" : ",\"") + id + "\"";
    EXPECT_EQ(post("/restore", "{\"ids\":[" + all + "]}"), "{\"success\":true}");
    for (const auto& [name, bytes] : originals) {
      EXPECT_EQ(ReadFile(folder + "/" + name), bytes) << name;
      if (!round.OutputFolder.empty()) {
        EXPECT_FALSE(std::filesystem::exists(out + "/" + round.OutputName(name)));
      }
    }
  }
  // Every kind of image was compressed in some round.
  EXPECT_GE(windows.size(), 2 * (originals.size() - 1));
  // This build decodes no AVIF, so it cannot score a search for a target score: refused, with the reason.
  post("/compress", "{\"ids\":[\"" + ids.at("photo.jpg") +
                        "\"],\"option\":{\"format\":\"avif\",\"target\":85,"
                        "\"outputDir\":" +
                        JSONText(WinPath(root / "out avif")) + "}}");
  EXPECT_THAT(wine_test::ReadTexts(ws, 2).back(),
              HasSubstr("\"reason\":\"a target score for AVIF is not available in this build\""));

  const Outputs linux = LinuxOutputs(originals);
  for (const auto& [result, bytes] : windows) {
    EXPECT_TRUE(linux.contains(result)) << result << " was compressed under Wine only";
    if (linux.contains(result)) {
      EXPECT_TRUE(linux.at(result) == bytes) << result << " differs from the Linux build's";
    }
  }
  for (const auto& [result, bytes] : linux) EXPECT_TRUE(windows.contains(result)) << result << ": Linux only";
}

}  // namespace
