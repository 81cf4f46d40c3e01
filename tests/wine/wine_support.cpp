/*
 * Helpers that let Linux test code talk to a program running under Wine. WinPath and JSONText
 * build request bodies, with WinPath applied first so that its backslashes are then escaped, and
 * Field and ReadTexts pick the answers and events apart.
 */
#include "wine/wine_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace wine_test {

std::string WinPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

std::string JSONText(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') json += '\\';
    json += c;
  }
  return json + "\"";
}

std::string Field(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return "";
  // Skips the key, its two quotes and the colon: for id in {"id":"7"}, at is 1 and start is 6, the
  // value's opening quote.
  std::size_t start = at + key.size() + 3;
  if (json[start] == '"') return json.substr(start + 1, json.find('"', start + 1) - start - 1);
  return json.substr(start, json.find_first_of(",}", start) - start);
}

std::vector<std::string> ReadTexts(testing_support::WsClient& client, std::size_t count) {
  std::vector<std::string> texts;
  while (texts.size() < count) {
    // The 30 s limit starts anew for each frame; frames that are not text are dropped uncounted.
    auto frame = client.ReadFrame(std::chrono::seconds(30));
    if (!frame) break;
    if (frame->Opcode == 0x1) texts.push_back(frame->Payload);
  }
  return texts;
}

std::vector<std::string> ProcessesMentioning(const std::string& text) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The kernel separates arguments with NUL; as spaces, they let text match across arguments.
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

}  // namespace wine_test
