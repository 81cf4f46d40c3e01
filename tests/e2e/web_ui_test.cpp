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

TEST(E2eWebUI, ServesThePageWithItsHeadersAndRevalidatesByTag) {
  ImageServer server;
  auto page = server.Get("/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_THAT(page.body, HasSubstr("/ui/js/main.mjs"));
  EXPECT_THAT(page.Header("Content-Security-Policy"), HasSubstr("frame-ancestors 'none'"));
  EXPECT_EQ(page.Header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(page.Header("Referrer-Policy"), "no-referrer");
  const std::string tag = page.Header("ETag");
  ASSERT_FALSE(tag.empty());

  auto again = Request(server.port(), "GET", "/", "", {{"If-None-Match", tag}});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_EQ(again.Header("ETag"), tag);

  auto script = server.Get("/ui/js/main.mjs");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.Header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_NE(script.Header("ETag"), tag);
  EXPECT_EQ(server.Get("/ui/nothing.js").status, 404);
  // The routes the page drives are as they were.
  EXPECT_EQ(server.Get("/info").body, "{\"ack\":true}");
}

TEST(E2eWebUI, ListsAFolderForTheBrowserAndExplainsWhatItCannotList) {
  ImageServer server;
  const std::string root = server.images();
  WriteFile(root + "/a.png", "x");
  WriteFile(root + "/b.txt", "x");
  WriteFile(root + "/My Photos/c.jpg", "x");
  WriteFile(root + "/sub/d.gif", "x");

  auto listing = server.Get("/folders?path=" + root + "%2F.%2F");
  ASSERT_EQ(listing.status, 200);
  EXPECT_EQ(listing.body.substr(0, listing.body.find(",\"home\"")), "{\"folders\":[\"My Photos\",\"sub\"]");
  EXPECT_THAT(listing.body,
              HasSubstr("\"images\":1,\"parent\":\"" + server.root().path() + "\",\"path\":\"" + root + "\"}"));
  EXPECT_THAT(server.Get("/folders?path=/").body, HasSubstr("\"parent\":\"\",\"path\":\"/\"}"));

  struct Case {
    std::string query;
    int status;
    std::string text;
  } cases[] = {
      {"path=relative", 400, "not an absolute path: relative"},
      {"path=" + root + "/a.png", 400, root + "/a.png is not a folder"},
      {"path=" + root + "/gone", 404, "lstat " + root + "/gone: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto r = server.Get("/folders?" + c.query);
    EXPECT_EQ(r.status, c.status) << c.query;
    EXPECT_EQ(r.body, c.text);
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  }
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

TEST(E2eWebUI, ListsWhatRunsAndWhatWaits) {
  testing_support::TempDir tools;
  testing_support::WriteFakeTools(tools.path());
  // The PNG compressor holds on while the file "hold" exists.
  WriteFile(tools / "pngquant-mod",
            "#!/bin/sh\nwhile [ -e \"$(dirname \"$0\")/hold\" ]; do sleep 0.02; done\n"
            "head -c 10 \"$1\" > \"${2#--output=}\"\n",
            0755);
  WriteFile(tools / "hold", "");
  ImageServer server(tools.path());
  for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
    WriteFile(server.images() + "/" + name, testing_support::FakeImage("png", name[0]));
  EXPECT_EQ(server.Get("/queue").body, "{\"running\":[],\"waiting\":[]}");
  server.Post("/include", "{\"paths\":[\"" + server.images() + "\"]}");
  server.Post("/compress", "{\"ids\":[\"6\",\"5\",\"4\",\"3\",\"2\",\"1\"]}");

  // Every image is either running or waiting, the waiting ones in queue order.
  std::string queue;
  for (int i = 0; i < 200; ++i) {
    queue = server.Get("/queue").body;
    if (queue.find("\"running\":[]") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // However many workers run, the running ones are the first queued and the rest wait in queue order.
  std::smatch lists;
  ASSERT_TRUE(std::regex_match(queue, lists, std::regex(R"(\{"running":\[(.*)\],"waiting":\[(.*)\]\})"))) << queue;
  const std::vector<std::string> queued = {"\"6\"", "\"5\"", "\"4\"", "\"3\"", "\"2\"", "\"1\""};
  std::vector<std::string> running = Split(lists[1]), waiting = Split(lists[2]);
  ASSERT_FALSE(running.empty());
  std::sort(running.begin(), running.end(), std::greater<>());
  EXPECT_EQ(std::vector<std::string>(queued.begin(), queued.begin() + static_cast<long>(running.size())), running);
  EXPECT_EQ(std::vector<std::string>(queued.begin() + static_cast<long>(running.size()), queued.end()), waiting);

  std::filesystem::remove(tools / "hold");
  for (int i = 0; i < 500 && queue != "{\"running\":[],\"waiting\":[]}"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    queue = server.Get("/queue").body;
  }
  EXPECT_EQ(queue, "{\"running\":[],\"waiting\":[]}");
}

TEST(E2eWebUI, NamesThePageInTheStartupLogAndOpensItOnRequest) {
  testing_support::TempDir bin;
  const std::string opened = bin / "opened";
  WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$*\" > '" + opened + "'\n", 0755);
  testing_support::ServerProcess server({"-open"}, {{"PATH", bin.path() + ":/usr/bin:/bin"}});
  const std::string page = "http://localhost:" + std::to_string(server.port()) + "/";
  EXPECT_THAT(server.WaitForLine("in a browser"), HasSubstr("open " + page + " in a browser"));
  for (int i = 0; i < 100 && !std::filesystem::exists(opened); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(testing_support::ReadFile(opened), page);
}

TEST(E2eWebUI, NamesThePortTheSystemChoseForPortZero) {
  testing_support::ServerProcess server({"-port", "0"});
  EXPECT_THAT(server.WaitForLine("in a browser"),
              testing::MatchesRegex(".*open http://localhost:[1-9][0-9]*/ in a browser.*"));
}

TEST(E2eWebUI, AFailedOpenIsLoggedAndServingGoesOn) {
  testing_support::TempDir bin;
  WriteFile(bin / "xdg-open", "#!/bin/sh\nexit 3\n", 0755);
  testing_support::ServerProcess server({"-open"}, {{"PATH", bin.path() + ":/usr/bin:/bin"}});
  EXPECT_THAT(server.WaitForLine("exit status 3"),
              HasSubstr("xdg-open: exit status 3 (no program found to open it with)"));
  EXPECT_EQ(Request(server.port(), "GET", "/info").status, 200);
}

}  // namespace
