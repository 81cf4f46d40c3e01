#pragma once

#include <string>
#include <vector>

#include "support/fake_tools.h"
#include "support/server_process.h"
#include "support/test_support.h"
#include "support/ws_client.h"

// A server with a folder of images, a cache folder and a tool folder, for the end-to-end tests of the
// image endpoints and the event channel.
namespace testing_support {

// Compressors that write the first ten bytes of their input as the output, so every result is smaller.
void WriteFakeTools(const std::string& dir);

// 100 bytes that start with the signature of format ("png", "jpg" or "gif"), then fill.
std::string FakeImage(const std::string& format, char fill);

class ImageServer {
 public:
  // Extra options go to the server after the folders.
  explicit ImageServer(const std::string& toolDir = "", const std::vector<std::string>& options = {});
  const TempDir& Root() const { return root_; }
  std::string Images() const { return root_ / "images"; }
  std::string Cache() const { return root_ / "cache"; }
  ServerProcess& Server() { return *server_; }
  int Port() const { return server_->Port(); }

  // Kills the server at once (as a crash would) and starts a new one on the same folders.
  void KillAndRestart();

  HTTPResponse Post(const std::string& path, const std::string& body);
  HTTPResponse Get(const std::string& target);
  // The JSON list of texts ["a","b"].
  static std::string JSONTexts(const std::vector<std::string>& texts);

 private:
  TempDir root_;
  std::vector<std::string> args_;
  std::unique_ptr<ServerProcess> server_;
};

// Reads frames until count text frames arrived (or none comes for a while); returns their payloads.
std::vector<std::string> ReadTexts(WsClient& client, std::size_t count);

}  // namespace testing_support
