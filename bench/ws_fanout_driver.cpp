// Event fan-out: many WebSocket clients, events broadcast from several worker threads at once. Prints
// how long the slowest Broadcast call took (a worker must never wait on a client) and how long it took
// until every client had every event. The event log lines go to standard output; figures to standard
// error.
//   ws_fanout_driver PORT [CLIENTS] [EVENTS] [WORKERS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "http/engine.h"
#include "http/server.h"
#include "support/ws_client.h"
#include "web/events.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Connects and counts the text frames received; true when all arrived.
bool Receive(int port, int events) {
  testing_support::WsClient client(port);
  if (!client.Open()) return false;
  int received = 0;
  while (received < events) {
    auto frame = client.ReadFrame(std::chrono::seconds(30));
    if (!frame) return false;
    received += frame->opcode == 0x1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PORT [CLIENTS] [EVENTS] [WORKERS]\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int clients = argc > 2 ? std::atoi(argv[2]) : 100;
  const int events = argc > 3 ? std::atoi(argv[3]) : 2000;
  const int workers = argc > 4 ? std::atoi(argv[4]) : static_cast<int>(std::thread::hardware_concurrency()) + 1;

  http::Engine engine;
  engine.GET("/ws", "web.WebSocketAPI", web::WebSocketAPI, http::RunOn::Loop);
  http::Server server(engine);
  if (util::Error err = server.Start({"127.0.0.1", port})) {
    std::fprintf(stderr, "%s\n", err.message().c_str());
    return 2;
  }

  std::atomic<int> complete{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < clients; ++i) readers.emplace_back([&] { complete += Receive(port, events); });
  while (static_cast<int>(web::clients().Members().size()) < clients) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  const auto start = Clock::now();
  std::vector<Clock::duration> slowest(workers, Clock::duration::zero());
  std::vector<Clock::duration> total(workers, Clock::duration::zero());
  std::vector<std::thread> senders;
  for (int w = 0; w < workers; ++w) {
    senders.emplace_back([&, w] {
      for (int e = w; e < events; e += workers) {
        const auto before = Clock::now();
        web::Broadcast("COMPRESS_SUCCESS", {{"compressed_size", int64_t{9120}}, {"id", std::to_string(e + 1)}});
        const auto took = Clock::now() - before;
        slowest[w] = std::max(slowest[w], took);
        total[w] += took;
      }
    });
  }
  for (auto& t : senders) t.join();
  const auto sent = Clock::now();
  for (auto& t : readers) t.join();
  const auto delivered = Clock::now();

  std::fprintf(stderr,
               "fan-out: %d clients x %d events from %d workers: %d/%d clients got all; broadcasts done in %.1f ms, "
               "all delivered in %.1f ms; Broadcast call mean %.3f ms, slowest %.3f ms\n",
               clients, events, workers, complete.load(), clients, Millis(sent - start), Millis(delivered - start),
               Millis(std::accumulate(total.begin(), total.end(), Clock::duration::zero())) / events,
               Millis(*std::max_element(slowest.begin(), slowest.end())));
  return complete == clients ? 0 : 1;
}
