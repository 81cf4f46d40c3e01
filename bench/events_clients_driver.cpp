// The clients of the event fan-out benchmark: connects CLIENTS WebSocket clients to 127.0.0.1:PORT/ws,
// each on a thread of its own, and reads EVENTS event messages on each. Checks that every client got
// every event in order ("id" 1, 2, 3, ...) and prints the seconds from the last handshake to the last
// event delivered; exits 1 when a client missed an event or got one out of order.
// With "compress", the clients play a page watching a batch: once they are connected, one POST
// /compress starts it, and each client reads until it has seen EVENTS images end (every event but
// COMPRESS_START), in whatever order the workers finish them.
//   events_clients_driver PORT CLIENTS EVENTS [compress]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.h"
#include "support/ws_client.h"

namespace {

// Reads events messages; true when they carry the ids 1 to events in order.
bool ReadInOrder(testing_support::WsClient& client, int events) {
  for (int expected = 1; expected <= events; ++expected) {
    auto frame = client.ReadFrame(std::chrono::seconds(60));
    if (!frame || frame->Opcode != 0x1) return false;
    const std::size_t id = frame->Payload.find("\"id\":\"");
    if (id == std::string::npos || std::atoi(frame->Payload.c_str() + id + 6) != expected) return false;
  }
  return true;
}

// Reads event messages until ended of them are not COMPRESS_START; false when the events stop first.
bool ReadEnded(testing_support::WsClient& client, int ended) {
  while (ended > 0) {
    auto frame = client.ReadFrame(std::chrono::seconds(60));
    if (!frame || frame->Opcode != 0x1) return false;
    ended -= frame->Payload.find("\"COMPRESS_START\"") == std::string::npos;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool batch = argc == 5 && std::string(argv[4]) == "compress";
  if (argc != 4 && !batch) {
    std::fprintf(stderr, "usage: %s PORT CLIENTS EVENTS [compress]\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int clients = std::atoi(argv[2]);
  const int events = std::atoi(argv[3]);

  std::vector<std::unique_ptr<testing_support::WsClient>> connected;
  for (int i = 0; i < clients; ++i) {
    connected.push_back(std::make_unique<testing_support::WsClient>(port));
    if (!connected.back()->Open()) {
      std::fprintf(stderr, "handshake %d refused\n", i + 1);
      return 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  if (batch && testing_support::Request(port, "POST", "/compress", "{}").Status != 200) {
    std::fprintf(stderr, "POST /compress refused\n");
    return 1;
  }
  std::atomic<int> inOrder{0};
  std::vector<std::thread> readers;
  for (auto& client : connected) {
    readers.emplace_back([&, c = client.get()] { inOrder += batch ? ReadEnded(*c, events) : ReadInOrder(*c, events); });
  }
  for (std::thread& reader : readers) reader.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d %.3f\n", inOrder.load(), seconds);
  return inOrder == clients ? 0 : 1;
}
