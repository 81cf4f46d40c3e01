// The front end as the server answers it: the page and its files from the binary, with the headers a
// local app needs, and the folder listing the page's folder browser reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/web_support.h"

namespace {

using testing::HasSubstr;
using testing_support::ImageServer;
using testing_support::Request;
using testing_support::WriteFile;

TEST(E2EWebUI, ServesThePageWithItsHeadersAndRevalidatesByTag) {
  ImageServer server;
  auto page = server.Get("/");
  ASSERT_EQ(page.Status, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_THAT(page.Body, HasSubstr("/ui/js/main.mjs"));
  EXPECT_THAT(page.Header("Content-Security-Policy"), HasSubstr("frame-ancestors 'none'"));
  EXPECT_EQ(page.Header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(page.Header("Referrer-Policy"), "no-referrer");
  const std::string tag = page.Header("ETag");
  ASSERT_FALSE(tag.empty());

  // Sending the tag back must save the transfer: the answer is a 304 with no body, still carrying
  // the same tag.
  auto again = Request(server.Port(), "GET", "/", "", {{"If-None-Match", tag}});
  EXPECT_EQ(again.Status, 304);
  EXPECT_EQ(again.Body, "");
  EXPECT_EQ(again.Header("ETag"), tag);

  auto script = server.Get("/ui/js/main.mjs");
  EXPECT_EQ(script.Status, 200);
  EXPECT_EQ(script.Header("Content-Type"), "text/javascript; charset=utf-8");
  // Two files with different content must not share a tag.
  EXPECT_NE(script.Header("ETag"), tag);
  EXPECT_EQ(server.Get("/ui/nothing.js").Status, 404);
  // The routes the page drives are as they were.
  EXPECT_EQ(server.Get("/info").Body, "{\"ack\":true}");
}

TEST(E2EWebUI, ListsAFolderForTheBrowserAndExplainsWhatItCannotList) {
  ImageServer server;
  const std::string root = server.Images();
  WriteFile(root + "/a.png", "x");
  WriteFile(root + "/b.txt", "x");
  WriteFile(root + "/My Photos/c.jpg", "x");
  WriteFile(root + "/sub/d.gif", "x");

  // The encoded tail decodes to "/./", while the answer below names the plain root, so the path is
  // cleaned before it is listed.
  auto listing = server.Get("/folders?path=" + root + "%2F.%2F");
  ASSERT_EQ(listing.Status, 200);
  // The home folder depends on the account that runs the test, so the comparison stops before that
  // key and the keys after it are checked apart.
  EXPECT_EQ(listing.Body.substr(0, listing.Body.find(",\"home\"")),
            "{\"drives\":[],\"folders\":[\"My Photos\",\"sub\"]");
  // Only a.png counts: b.txt is no image, and c.jpg and d.gif lie in subfolders, which are named
  // but not counted into.
  EXPECT_THAT(listing.Body,
              HasSubstr("\"images\":1,\"parent\":\"" + server.Root().Path() + "\",\"path\":\"" + root + "\"}"));
  // The root folder has nothing above it, which the answer shows as an empty parent and not as "/"
  // again.
  EXPECT_THAT(server.Get("/folders?path=/").Body, HasSubstr("\"parent\":\"\",\"path\":\"/\"}"));

  struct Case {
    std::string Query;
    int Status;
    std::string Text;
  } cases[] = {
      {"path=relative", 400, "not an absolute path: relative"},
      {"path=" + root + "/a.png", 400, root + "/a.png is not a folder"},
      {"path=" + root + "/gone", 404, "lstat " + root + "/gone: No such file or directory"},
  };
  // A folder that does not exist is a 404, a path that can never be listed as given a 400. The
  // body is the bare message, with no JSON around it.
  for (const auto& c : cases) {
    auto r = server.Get("/folders?" + c.Query);
    EXPECT_EQ(r.Status, c.Status) << c.Query;
    EXPECT_EQ(r.Body, c.Text);
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  }
}

// Cuts a JSON list's inside at its commas and keeps the quotes: "6","5" gives two parts, each
// still quoted. An empty list gives no parts, since getline then reads nothing. Texts with commas
// of their own would be cut apart.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

TEST(E2EWebUI, ListsWhatRunsAndWhatWaits) {
  testing_support::TempDir tools;
  testing_support::WriteFakeTools(tools.Path());
  // The PNG compressor holds on while the file "hold" exists.
  WriteFile(tools / "pngquant-mod",
            "#!/bin/sh\nwhile [ -e \"$(dirname \"$0\")/hold\" ]; do sleep 0.02; done\n"
            "head -c 10 \"$1\" > \"${2#--output=}\"\n",
            0755);
  // The file must exist before the first job starts, or the compressors would finish at once and
  // leave no queue to look at.
  WriteFile(tools / "hold", "");
  ImageServer server(tools.Path());
  // The fill is the first letter of the name, so no two images have the same bytes.
  for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
    WriteFile(server.Images() + "/" + name, testing_support::FakeImage("png", name[0]));
  EXPECT_EQ(server.Get("/queue").Body, "{\"running\":[],\"waiting\":[]}");
  server.Post("/include", "{\"paths\":[\"" + server.Images() + "\"]}");
  // The ids go in backwards so that queue order differs from id order; a listing sorted by id
  // would fail below.
  server.Post("/compress", "{\"ids\":[\"6\",\"5\",\"4\",\"3\",\"2\",\"1\"]}");

  // Every image is either running or waiting, the waiting ones in queue order.
  std::string queue;
  // A worker may pick up its first job only after the POST has returned, so this asks for up to
  // about two seconds until something runs.
  for (int i = 0; i < 200; ++i) {
    queue = server.Get("/queue").Body;
    if (queue.find("\"running\":[]") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // However many workers run, the running ones are the first queued and the rest wait in queue order.
  std::smatch lists;
  ASSERT_TRUE(std::regex_match(queue, lists, std::regex(R"(\{"running":\[(.*)\],"waiting":\[(.*)\]\})"))) << queue;
  const std::vector<std::string> queued = {"\"6\"", "\"5\"", "\"4\"", "\"3\"", "\"2\"", "\"1\""};
  std::vector<std::string> running = Split(lists[1]), waiting = Split(lists[2]);
  ASSERT_FALSE(running.empty());
  // The order among running jobs does not matter, so they are sorted before comparing. Falling
  // text order equals the queued order only while the ids have one digit.
  std::sort(running.begin(), running.end(), std::greater<>());
  // With two workers, for example, running must be 6 and 5, and waiting 4, 3, 2, 1.
  EXPECT_EQ(std::vector<std::string>(queued.begin(), queued.begin() + static_cast<long>(running.size())), running);
  EXPECT_EQ(std::vector<std::string>(queued.begin() + static_cast<long>(running.size()), queued.end()), waiting);

  // Ends the loop in each held compressor. The queue then has about five seconds to drain.
  std::filesystem::remove(tools / "hold");
  for (int i = 0; i < 500 && queue != "{\"running\":[],\"waiting\":[]}"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    queue = server.Get("/queue").Body;
  }
  EXPECT_EQ(queue, "{\"running\":[],\"waiting\":[]}");
}

TEST(E2EWebUI, NamesThePageInTheStartupLogAndOpensItOnRequest) {
  testing_support::TempDir bin;
  const std::string opened = bin / "opened";
  WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$*\" > '" + opened + "'\n", 0755);
  testing_support::ServerProcess server({"-open"}, {{"PATH", bin.Path() + ":/usr/bin:/bin"}});
  const std::string page = "http://localhost:" + std::to_string(server.Port()) + "/";
  EXPECT_THAT(server.WaitForLine("in a browser"), HasSubstr("open " + page + " in a browser"));
  // The log line can appear before the opener has run, so the test waits up to about five seconds
  // for its file.
  for (int i = 0; i < 100 && !std::filesystem::exists(opened); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(testing_support::ReadFile(opened), page);
}

TEST(E2EWebUI, StartedAgainWithOpenItOpensThePageOfTheServerHoldingTheCacheFolder) {
  testing_support::TempDir bin;
  testing_support::TempDir cacheHome;
  const std::string opened = bin / "opened";
  WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$*\" > '" + opened + "'\n", 0755);
  testing_support::ServerProcess server({}, {{"XDG_CACHE_HOME", cacheHome.Path()}});
  // The first server must be up before the second start, or the second might take the cache folder
  // itself.
  server.WaitForLine("in a browser");
  // Both processes share the cache home but not the port: with port 0 the second cannot know the
  // first's port from its own options. The address it opens must therefore come from what the
  // running server left behind.
  testing_support::ChildProcess again(ZORV_BINARY, {"-open", "-port", "0"},
                                      {{"PATH", bin.Path() + ":/usr/bin:/bin"}, {"XDG_CACHE_HOME", cacheHome.Path()}});
  // The second process ends by itself with status 0. Its opener must have finished by then,
  // because the file is read next without waiting.
  EXPECT_EQ(again.Wait(), 0) << again.Stderr();
  EXPECT_EQ(testing_support::ReadFile(opened), "http://localhost:" + std::to_string(server.Port()) + "/");
  EXPECT_EQ(Request(server.Port(), "GET", "/info").Status, 200);
}

TEST(E2EWebUI, NamesThePortTheSystemChoseForPortZero) {
  testing_support::ServerProcess server({"-port", "0"});
  // The pattern wants a first digit from 1 to 9, so a log line that repeats the requested port 0
  // does not match.
  EXPECT_THAT(server.WaitForLine("in a browser"),
              testing::MatchesRegex(".*open http://localhost:[1-9][0-9]*/ in a browser.*"));
}

TEST(E2EWebUI, AFailedOpenIsLoggedAndServingGoesOn) {
  testing_support::TempDir bin;
  // An opener that is found and runs but reports failure, unlike one missing from the PATH.
  WriteFile(bin / "xdg-open", "#!/bin/sh\nexit 3\n", 0755);
  testing_support::ServerProcess server({"-open"}, {{"PATH", bin.Path() + ":/usr/bin:/bin"}});
  EXPECT_THAT(server.WaitForLine("exit status 3"),
              HasSubstr("xdg-open: exit status 3 (no program found to open it with)"));
  EXPECT_EQ(Request(server.Port(), "GET", "/info").Status, 200);
}

}  // namespace
