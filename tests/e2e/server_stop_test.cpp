// The built server under many connections and stopped by a signal.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "e2e/web_support.h"

namespace {

using testing::HasSubstr;
using testing_support::FakeImage;
using testing_support::ImageServer;
using testing_support::ReadFile;
using testing_support::ServerProcess;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::WsClient;

// An open TCP connection to 127.0.0.1:port that sends nothing.
int ConnectSilently(int port) {
  // SOCK_CLOEXEC keeps the connection from being inherited by programs that this process starts
  // later.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // If socket() itself failed, fd is already -1 and is returned as it is, so the caller sees -1
  // for either failure.
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // The caller owns the descriptor and has to close it.
  return fd;
}

TEST(E2EServerLimits, ANewClientGetsInWhileIdleConnectionsExhaustTheDescriptors) {
  // This process holds the idle connections, more than its own default limit.
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // A process may raise its soft limit up to the hard one without privileges.
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  // Leaves room for the 1200 connections and the descriptors that the test needs besides.
  ASSERT_GE(limit.rlim_cur, 1400u);

  // The server may open 1024 descriptors, fewer than the 1200 connections to come, so it must run
  // out of them.
  ServerProcess server({}, {}, {"/usr/bin/prlimit", "--nofile=1024:1024"});
  std::vector<int> idle;
  for (int i = 0; i < 1200; ++i) idle.push_back(ConnectSilently(server.Port()));
  // All must connect, or the server might not be pushed to its limit.
  EXPECT_EQ(std::count(idle.begin(), idle.end(), -1), 0);

  const auto answer = testing_support::Request(server.Port(), "GET", "/info");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "{\"ack\":true}");
  // Shows that the request got in because an idle connection was closed for it.
  EXPECT_THAT(server.WaitForLine("idle connection"),
              HasSubstr("[http] accept: Too many open files: closing the oldest idle connection"));
  for (int fd : idle) ::close(fd);
}

TEST(E2EServerStop, SigtermSaysGoingAwayToWebSocketClientsAndExitsZero) {
  ServerProcess server;
  WsClient client(server.Port());
  ASSERT_TRUE(client.Open());
  // The signal may be sent only once the server has logged the connection; before that it might
  // have no client to say goodbye to.
  server.WaitForLine("[ws] +++");
  server.Signal(SIGTERM);
  const auto close = client.ReadFrame();
  ASSERT_TRUE(close);
  // Opcode 8 is the WebSocket close frame.
  EXPECT_EQ(close->Opcode, 0x8);
  // The payload is the close code with its high byte first: 0x03e9 is 3 * 256 + 233 = 1001, "going
  // away".
  EXPECT_EQ(close->Payload, "\x03\xe9");
  EXPECT_TRUE(client.ClosedByServer());
  EXPECT_EQ(server.Wait(), 0);
  EXPECT_THAT(server.Stdout(), testing::Not(HasSubstr("ERROR")));
  EXPECT_THAT(server.Stdout(), HasSubstr("Server Stopping... (Terminated)"));
}

TEST(E2EServerStop, SigtermDuringACompressionEndsTheToolAndLeavesTheImageAsItWas) {
  TempDir tools;
  testing_support::WriteFakeTools(tools.Path());
  const std::string started = tools / "started";
  // The compressor says it started, then holds the compression until it is ended.
  WriteFile(
      tools / "pngquant-mod",
      "#!/bin/sh\necho $$ > \"" + started + ".tmp\"; mv \"" + started + ".tmp\" \"" + started + "\"\nexec sleep 600\n",
      0755);
  // Started after the tools are written and declared after their folder, which therefore outlives
  // it.
  ImageServer server(tools.Path());
  const std::string image = server.Images() + "/a.png";
  WriteFile(image, FakeImage("png", 'a'));
  server.Post("/include", "{\"paths\":" + ImageServer::JSONTexts({server.Images()}) + "}");
  server.Post("/compress", "{}");
  // Up to about ten seconds, so that the signal meets a compressor that is really running.
  for (int i = 0; i < 1000 && !std::filesystem::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(started)) << "the compressor never ran";

  server.Server().Signal(SIGTERM);
  // Stopping in the middle of a compression is still an orderly end with status 0.
  EXPECT_EQ(server.Server().Wait(), 0);
  EXPECT_EQ(ReadFile(image), FakeImage("png", 'a'));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(server.Images())) left.push_back(entry.path().string());
  // The image must be the only file left, with no partial output beside it.
  EXPECT_EQ(left, std::vector<std::string>{image});
  // Signal 0 only tests whether the process exists; the server must have ended the tool before it
  // exited itself.
  EXPECT_NE(::kill(std::stoi(ReadFile(started)), 0), 0) << "the compressor still runs";
}

}  // namespace
