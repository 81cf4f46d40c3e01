// The installer under Wine as a user runs it silently: it installs for the user alone into the user's
// programs folder, its Start-menu entry starts zorv.exe with the tool folder beside it, and its
// uninstaller removes the program but leaves the cache folder with the backups. Uses the Wine prefix of
// the environment (WINEPREFIX), whose user's folders it writes to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/server_process.h"
#include "support/test_support.h"
#include "support/ws_client.h"
#include "wine/wine_support.h"

namespace {

using testing::HasSubstr;
using testing_support::ChildProcess;
using testing_support::ReadFile;
using testing_support::ServerProcess;
using testing_support::TempDir;
using wine_test::JSONText;
using wine_test::WinPath;

// What a Start-menu shortcut starts: the target's path and its arguments.
struct Shortcut {
  std::string Target;
  std::string Arguments;
};

uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

// A shell link (.lnk): the local base path of its link information, then its counted strings (name,
// relative path, working folder, arguments...), each present when its flag says so, in UTF-16.
Shortcut ReadShortcut(const std::string& lnk) {
  const uint32_t flags = Little(lnk, 20, 4);
  std::size_t at = Little(lnk, 0, 4);
  if (flags & 0x1) at += 2 + Little(lnk, at, 2);  // the target's item list
  Shortcut shortcut;
  if (flags & 0x2) {
    const std::size_t info = at;
    shortcut.Target = lnk.c_str() + info + Little(lnk, info + 16, 4);
    at += Little(lnk, info, 4);
  }
  for (const uint32_t flag : {0x4u, 0x8u, 0x10u, 0x20u}) {
    if (!(flags & flag)) continue;
    const std::size_t count = Little(lnk, at, 2);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>(lnk.at(at + 2 + 2 * i));
    // Wine counts a terminating NUL too.
    if (flag == 0x20) shortcut.Arguments = text.substr(0, text.find('\0'));
    at += 2 + 2 * count;
  }
  return shortcut;
}

// Runs a program under Wine to its end; its streams go nowhere, since the desktop process that Wine
// starts for the first window (the installer's) would hold them open long after.
int RunUnderWine(const std::string& program, const std::string& option) {
  const std::string command =
      "WINEDEBUG=-all /usr/bin/wine '" + program + "' " + option + " </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool GoneWithin(const std::string& path, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return !std::filesystem::exists(path);
}

// Wine names the user's profile folder after the account.
std::string UserName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : "";
}

TEST(WineInstaller, InstallsForTheUserStartsFromTheStartMenuAndLeavesTheBackups) {
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr);
  const std::string profile = std::string(prefix) + "/drive_c/users/" + UserName();
  const std::string programs = profile + "/AppData/Local/Programs/zorv";
  const std::string startMenu = profile + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/zorv.lnk";
  const std::string cache = profile + "/AppData/Local/zorv";
  // The prefix outlives the run; what an earlier run left must not pass for this one's.
  std::filesystem::remove_all(cache);

  ASSERT_EQ(RunUnderWine(ZORV_INSTALLER, "/S"), 0);
  for (const char* file : {"zorv.exe", "tools/pngquant-mod.exe", "tools/debian/cwebp.exe", "README.txt", "SOURCES.txt",
                           "licences/pngquant.txt", "uninstall.exe"}) {
    EXPECT_TRUE(std::filesystem::exists(programs + "/" + file)) << file;
  }
  const Shortcut shortcut = ReadShortcut(ReadFile(startMenu));
  EXPECT_EQ(shortcut.Target, "C:\\users\\" + UserName() + "\\AppData\\Local\\Programs\\zorv\\zorv.exe");
  ASSERT_EQ(shortcut.Arguments, "-open");
  {
    // As the entry starts it, on a port of the test's; Wine's browser launcher is off, so the page that
    // -open asks for fails to open (and is logged) instead of opening on this machine.
    ServerProcess server(
        {shortcut.Arguments},
        {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d;winebrowser.exe=d"}},
        {"/usr/bin/wine"}, shortcut.Target);
    EXPECT_EQ(testing_support::Request(server.Port(), "GET", "/info").Body, "{\"ack\":true}");
    // One compression in place with the installed tools, so that the cache folder holds a backup.
    TempDir images;
    ChildProcess convert("/usr/bin/convert", {"-seed", "3", "-size", "160x120", "plasma:fractal", images / "a.png"});
    ASSERT_EQ(convert.Wait(std::chrono::seconds(60)), 0);
    const auto post = [&](const std::string& path, const std::string& body) {
      return testing_support::Request(server.Port(), "POST", path, body).Body;
    };
    const std::string id =
        wine_test::Field(post("/include", "{\"paths\":[" + JSONText(WinPath(images.Path())) + "]}"), "id");
    testing_support::WsClient ws(server.Port());
    ASSERT_TRUE(ws.Open());
    post("/compress", "{\"ids\":[\"" + id + "\"]}");
    const std::vector<std::string> events = wine_test::ReadTexts(ws, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_THAT(events[1], HasSubstr("COMPRESS_SUCCESS")) << server.Stdout();
    server.Signal(SIGINT);
    EXPECT_EQ(server.Wait(std::chrono::seconds(30)), 0);
  }
  ASSERT_FALSE(std::filesystem::is_empty(cache + "/backup"));

  ASSERT_EQ(RunUnderWine(programs + "/uninstall.exe", "/S"), 0);
  // The uninstaller runs on from a copy of itself, so that it can remove its own file.
  EXPECT_TRUE(GoneWithin(programs, std::chrono::seconds(60)));
  EXPECT_FALSE(std::filesystem::exists(startMenu));
  EXPECT_FALSE(std::filesystem::is_empty(cache + "/backup"));
}

}  // namespace
