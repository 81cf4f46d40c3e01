// The event channel end to end: handshakes, keep-alive, closing, and events fanned out to several clients.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "e2e/web_support.h"

namespace {

using testing::HasSubstr;
using testing_support::ChildProcess;
using testing_support::FakeImage;
using testing_support::ImageServer;
using testing_support::ReadTexts;
using testing_support::WriteFile;
using testing_support::WsClient;

// The accept value is computed from the client's key, so it holds only while the client sends the
// same fixed key. The text stops before the blank line that ends the headers, which lets a case
// append a subprotocol header first.
const std::string kAccepted =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";

TEST(E2EWebSocket, AnswersHandshakesInTheirOrderOfConditions) {
  ImageServer server;
  struct Case {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Reply;
  } cases[] = {
      {"not an upgrade",
       {{"Upgrade", ""}, {"Origin", "http://localhost"}},
       "HTTP/1.1 400 Bad Request\r\n\r\nnot websocket protocol"},
      {"no key",
       {{"Sec-WebSocket-Key", ""}, {"Origin", "http://localhost"}},
       "HTTP/1.1 400 Bad Request\r\n\r\nmismatch challenge/response"},
      {"version 8",
       {{"Sec-WebSocket-Version", "8"}, {"Origin", "http://localhost"}},
       "HTTP/1.1 400 Bad Request\r\nSec-WebSocket-Version: 13\r\n\r\nmissing or bad WebSocket Version"},
      {"no origin", {}, "HTTP/1.1 403 Forbidden\r\n\r\n"},
      {"null origin", {{"Origin", "null"}}, "HTTP/1.1 403 Forbidden\r\n\r\n"},
      {"two subprotocols",
       {{"Origin", "http://localhost"}, {"Sec-WebSocket-Protocol", "a, b"}},
       "HTTP/1.1 400 Bad Request\r\n\r\n"},
      {"origin with port", {{"Origin", "http://localhost:3000"}}, kAccepted + "\r\n"},
      {"one subprotocol",
       {{"Origin", "app://front"}, {"Sec-WebSocket-Protocol", " chat "}},
       kAccepted + "Sec-WebSocket-Protocol: chat\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WsClient client(server.Port());
    EXPECT_EQ(client.Handshake(c.Headers), c.Reply);
    if (c.Reply.rfind("HTTP/1.1 101", 0) != 0) {
      EXPECT_TRUE(client.ClosedByServer());
    }
  }
}

TEST(E2EWebSocket, AnswersKeepAliveAndPingsAndEndsOnClose) {
  ImageServer server;
  WsClient client(server.Port());
  ASSERT_TRUE(client.Open());
  server.Server().WaitForLine("[ws] +++ 127.0.0.1:");
  for (const char* ignored : {" .", "..", "ping"}) client.SendText(ignored);
  client.SendFrame(0x2, ".");
  client.SendFrame(0x9, "are you there");
  auto reply = client.ReadFrame();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->Opcode, 0x1);
  EXPECT_EQ(reply->Payload, ".");
  auto pong = client.ReadFrame();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->Opcode, 0xA);
  EXPECT_EQ(pong->Payload, "are you there");

  client.SendFrame(0x8, "");
  EXPECT_TRUE(client.ClosedByServer());
  EXPECT_THAT(server.Server().WaitForLine("[ws] xxx"), HasSubstr("[ws] xxx 127.0.0.1:"));
  EXPECT_THAT(server.Server().WaitForLine("/ws"), HasSubstr("| 200 "));
  // A page closed as pages close is nothing to report.
  EXPECT_THAT(server.Server().Stdout(), testing::Not(HasSubstr("[ws] !!!")));
}

TEST(E2EWebSocket, RefusesUnmaskedAndOversizedFrames) {
  ImageServer server;
  WsClient unmasked(server.Port());
  ASSERT_TRUE(unmasked.Open());
  unmasked.SendFrame(0x1, ".", false);
  auto close = unmasked.ReadFrame();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Opcode, 0x8);
  EXPECT_EQ(close->Payload, std::string("\x03\xEA", 2));
  EXPECT_TRUE(unmasked.ClosedByServer());

  WsClient oversized(server.Port());
  ASSERT_TRUE(oversized.Open());
  // A masked text frame announcing 32 MiB and one byte.
  oversized.SendRaw(std::string("\x81\xFF\x00\x00\x00\x00\x02\x00\x00\x01\x12\x34\x56\x78", 14));
  EXPECT_TRUE(oversized.ClosedByServer());
  EXPECT_THAT(server.Server().WaitForLine("exceeds"),
              HasSubstr("[ws] !!! websocket: frame payload size exceeds limit"));
}

// Every client gets its own copy of every event, whatever the other clients do: one vanishes midway,
// one never reads.
TEST(E2EWebSocket, FansEventsOutToEveryClientWithoutWaitingForSlowOnes) {
  ImageServer server;
  constexpr int kImages = 150;
  for (int i = 0; i < kImages; ++i)
    WriteFile(server.Images() + "/" + std::to_string(1000 + i) + ".png", FakeImage("png", 'x'));
  server.Post("/include", "{\"paths\":" + ImageServer::JSONTexts({server.Images()}) + "}");

  WsClient reader(server.Port());
  WsClient leaver(server.Port());
  WsClient stalled(server.Port(), 1024);
  for (WsClient* client : {&reader, &leaver, &stalled}) ASSERT_TRUE(client->Open());
  server.Post("/compress", "{}");

  EXPECT_EQ(ReadTexts(leaver, 5).size(), 5u);
  leaver.Close();
  const std::vector<std::string> events = ReadTexts(reader, 2 * kImages);
  ASSERT_EQ(events.size(), 2u * kImages);
  std::map<std::string, std::vector<std::string>> kindsByID;
  for (const std::string& event : events) {
    const std::size_t id = event.find("\"id\":\"");
    kindsByID[event.substr(id + 6, event.find('"', id + 6) - id - 6)].push_back(
        event.substr(9, event.find('"', 9) - 9));
  }
  ASSERT_EQ(kindsByID.size(), static_cast<std::size_t>(kImages));
  for (const auto& [id, kinds] : kindsByID) {
    SCOPED_TRACE(id);
    EXPECT_EQ(kinds, (std::vector<std::string>{"COMPRESS_START", "COMPRESS_SUCCESS"}));
  }
}

TEST(E2EWebSocket, SpeaksWithAnIndependentClient) {
  ImageServer server;
  WriteFile(server.Images() + "/a.png", FakeImage("png", 'a'));
  server.Post("/include", "{\"paths\":" + ImageServer::JSONTexts({server.Images()}) + "}");
  const std::string script = server.Root() / "client.py";
  WriteFile(script,
            "import asyncio, sys, websockets\n"
            "async def main():\n"
            "    async with websockets.connect(sys.argv[1], origin='http://localhost') as ws:\n"
            "        await ws.send('.')\n"
            "        print('keepalive', await ws.recv(), flush=True)\n"
            "        print('event', await ws.recv(), flush=True)\n"
            "        print('event', await ws.recv(), flush=True)\n"
            "asyncio.run(main())\n");
  ChildProcess client("/usr/bin/python3", {script, "ws://127.0.0.1:" + std::to_string(server.Port()) + "/ws"});
  EXPECT_EQ(client.WaitForLine("keepalive"), "keepalive .");
  server.Post("/compress", "{}");
  EXPECT_EQ(client.WaitForLine("COMPRESS_START"), "event {\"kind\":\"COMPRESS_START\",\"payload\":{\"id\":\"1\"}}");
  EXPECT_THAT(client.WaitForLine("COMPRESS_SUCCESS"), HasSubstr("\"compressed_size\":10"));
  EXPECT_EQ(client.Wait(), 0) << client.Stderr();
}

}  // namespace
