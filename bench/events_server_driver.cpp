// zorv's side of the event fan-out benchmark: the HTTP engine with the event channel on /ws. Once
// CLIENTS clients have joined, one thread broadcasts EVENTS events, as a compression worker would; then
// it serves until SIGINT or SIGTERM. Prints the mean and slowest Broadcast call (a worker must never
// wait on a client) to standard error; the event log lines go to standard output.
//   events_server_driver PORT CLIENTS EVENTS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "http/engine.h"
#include "http/server.h"
#include "platform/process.h"
#include "web/events.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PORT CLIENTS EVENTS\n", argv[0]);
    return 2;
  }
  platform::BlockStopSignals();
  const int port = std::atoi(argv[1]);
  const std::size_t clients = std::strtoul(argv[2], nullptr, 10);
  const int events = std::atoi(argv[3]);

  const auto channel = std::make_shared<web::EventChannel>();
  http::Engine engine;
  engine.GET(
      "/ws", "web.WebSocketAPI", [channel](http::Context& ctx) { web::WebSocketAPI(channel, ctx); }, http::RunOn::Loop);
  http::Server server(engine);
  if (base::Error err = server.Start({"127.0.0.1", port})) {
    std::fprintf(stderr, "%s\n", err.Message().c_str());
    return 2;
  }
  while (channel->Clients().size() < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  using Clock = std::chrono::steady_clock;
  Clock::duration total{}, slowest{};
  for (int e = 1; e <= events; ++e) {
    const auto before = Clock::now();
    channel->Broadcast("COMPRESS_SUCCESS", {{"compressed_size", int64_t{9120}}, {"id", std::to_string(e)}});
    const auto took = Clock::now() - before;
    total += took;
    slowest = std::max(slowest, took);
  }
  using Millis = std::chrono::duration<double, std::milli>;
  std::fprintf(stderr, "Broadcast call to %zu clients: mean %.3f ms, slowest %.3f ms\n", clients,
               Millis(total).count() / events, Millis(slowest).count());
  platform::WaitForStopSignal();
  server.Stop();
}
