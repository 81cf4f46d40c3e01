// libFuzzer target: any bytes as what one client sends on one connection to a server on loopback with a
// route table like the app's. The requests in them, heads and bodies, go through the parser and its
// framing rules, the guards, the routing and its redirects, body binding, file answers from a temporary
// folder (conditional and range requests included), the page's assets, and the WebSocket upgrade with
// the frames after it. The client half-closes after the input, so the server answers what it got and
// closes; a server that leaves the connection open hangs the input, which libFuzzer reports.
#include <stdlib.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "echo_listener.h"
#include "http/context.h"
#include "http/engine.h"
#include "http/server.h"
#include "http/websocket/connection.h"
#include "web/ui.h"

namespace {

namespace asio = boost::asio;
using TCP = asio::ip::tcp;

struct PathList {
  std::vector<std::string> Paths;
};
const auto kPathList = http::Record<PathList>("PathList").Texts("paths", &PathList::Paths);

// A folder of this process with the images the file answers serve, by identifier.
class ImageFolder {
 public:
  ImageFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "zorv-http-fuzz-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    path_ = name;
    Write("1", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p'));
    Write("2", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100 << 10, 'j'));
    Write("3", "GIF89a");
    std::filesystem::create_directory(path_ / "4");
  }
  ~ImageFolder() { std::filesystem::remove_all(path_); }
  ImageFolder(const ImageFolder&) = delete;
  ImageFolder& operator=(const ImageFolder&) = delete;

  std::string operator/(const std::string& id) const { return (path_ / id).string(); }

 private:
  void Write(const std::string& id, const std::string& bytes) { std::ofstream(path_ / id, std::ios::binary) << bytes; }
  std::filesystem::path path_;
};

void AddRoutes(http::Engine& engine, const ImageFolder& images) {
  engine.GET(
      "/ws", "WebSocket", [listener = std::make_shared<EchoListener>()](http::Context& ctx) { ctx.Upgrade(listener); },
      http::RunOn::Loop);
  engine.GET(
      "/info", "Info", [](http::Context& ctx) { ctx.JSONText(200, R"({"ack":true})"); }, http::RunOn::Loop);
  for (const char* path : {"/include", "/remove", "/restore", "/compress"}) {
    engine.POST(path, "Bind", [](http::Context& ctx) {
      PathList body;
      if (ctx.BindJSON(kPathList, body)) ctx.JSON(200, http::JSONValue::Map{{"paths", body.Paths}});
    });
  }
  engine.GET("/images", "Images", [](http::Context& ctx) { ctx.JSONText(200, R"({"files":[]})"); });
  engine.GET("/image/:id/:type", "Image", [&images](http::Context& ctx) {
    const std::string type = ctx.Param("type");
    const std::string path = images / ctx.Param("id");
    if (type == "original") return ctx.File(path);
    if (type == "thumbnail") return ctx.File(platform::OpenFile::Open(path), path);
    ctx.AbortWithError(404, base::Error::New("unknown image type"));
  });
  web::AddUIRoutes(engine);
}

// The server and what it serves, for the whole run.
struct Target {
  Target() {
    AddRoutes(Engine, Images);
    if (base::Error err = Server.Start({"", 0})) {
      std::fprintf(stderr, "http_fuzzer: %s\n", err.Message().c_str());
      std::abort();
    }
  }
  ImageFolder Images;
  http::Engine Engine;
  http::Server Server{Engine};
};

std::unique_ptr<Target> target;
asio::io_context clientIO;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The request log would fill the fuzzer's output.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  target = std::make_unique<Target>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TCP::socket client(clientIO);
  // Connected on a loop, which retries what libFuzzer's timer signal interrupts; a blocking connect
  // would fail with it.
  boost::system::error_code ec;
  client.async_connect({asio::ip::address_v4::loopback(), target->Server.Port()},
                       [&ec](const boost::system::error_code& connected) { ec = connected; });
  clientIO.run();
  clientIO.restart();
  if (ec) {
    std::fprintf(stderr, "http_fuzzer: loopback connection: %s\n", ec.message().c_str());
    std::abort();
  }
  // The server may answer and close before it has read everything; what is left unsent does not matter.
  asio::write(client, asio::buffer(data, size), ec);
  client.shutdown(TCP::socket::shutdown_send, ec);
  char answer[64 << 10];
  while (!ec) client.read_some(asio::buffer(answer), ec);
  // Reset rather than linger, so a long run leaves no connections waiting out the close.
  client.set_option(asio::socket_base::linger(true, 0), ec);
  client.close(ec);
  return 0;
}
