/*
 * Runs a real server process on temporary folders and talks to it over HTTP and a WebSocket. The
 * constructor settles folders and arguments once. A restart reuses that argument list, so the new
 * process finds the same images and cache.
 */
#include "e2e/web_support.h"

#include <signal.h>

#include <filesystem>

namespace testing_support {

void WriteFakeTools(const std::string& dir) { FakeTools(dir).AddAllWriting("head -c 10 \"$in\""); }

std::string FakeImage(const std::string& format, char fill) {
  std::string bytes = format == "png"   ? std::string("\x89PNG\r\n\x1a\n", 8)
                      : format == "jpg" ? std::string("\xFF\xD8\xFF\xE0", 4)
                                        : std::string("GIF89a");
  // Pads to exactly 100 bytes: a PNG is its 8 signature bytes and 92 of fill.
  bytes.resize(100, fill);
  return bytes;
}

ImageServer::ImageServer(const std::string& toolDir, const std::vector<std::string>& options) {
  std::filesystem::create_directories(Images());
  std::string tools = toolDir;
  if (tools.empty()) {
    tools = root_ / "tools";
    WriteFakeTools(tools);
  }
  args_ = {"-binDir", tools, "-cacheDir", Cache()};
  args_.insert(args_.end(), options.begin(), options.end());
  server_ = std::make_unique<ServerProcess>(args_);
}

void ImageServer::KillAndRestart() {
  server_->Signal(SIGKILL);
  // The old process must be gone before a new one starts on the same cache folder.
  server_->Wait();
  server_.reset();
  server_ = std::make_unique<ServerProcess>(args_);
}

HTTPResponse ImageServer::Post(const std::string& path, const std::string& body) {
  return Request(Port(), "POST", path, body);
}

HTTPResponse ImageServer::Get(const std::string& target) { return Request(Port(), "GET", target); }

std::string ImageServer::JSONTexts(const std::vector<std::string>& texts) {
  std::string json = "[";
  // A size above 1 means an element is already in. Texts go in unescaped, so they must hold no
  // quotes or backslashes.
  for (const std::string& text : texts) json += (json.size() > 1 ? ",\"" : "\"") + text + "\"";
  return json + "]";
}

std::vector<std::string> ReadTexts(WsClient& client, std::size_t count) {
  std::vector<std::string> texts;
  while (texts.size() < count) {
    // The limit is per frame. On a timeout fewer than count texts come back, so callers check the
    // size before indexing.
    auto frame = client.ReadFrame(std::chrono::seconds(20));
    if (!frame) break;
    if (frame->Opcode == 0x1) texts.push_back(frame->Payload);
  }
  return texts;
}

}  // namespace testing_support
