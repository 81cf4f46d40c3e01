#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/ws_client.h"

// What the tests that drive Windows programs under Wine from Linux share.
namespace wine_test {

// How Wine names a Linux path: the root is drive Z.
std::string WinPath(std::string path);

// text as a JSON string.
std::string JSONText(const std::string& text);

// The value of "key" in a flat JSON object of texts and numbers (as the answers are).
std::string Field(const std::string& json, const std::string& key);

// The next `count` text messages of the WebSocket, fewer when none came for 30 s.
std::vector<std::string> ReadTexts(testing_support::WsClient& client, std::size_t count);

// The command lines of the processes running now that mention `text`.
std::vector<std::string> ProcessesMentioning(const std::string& text);

}  // namespace wine_test
