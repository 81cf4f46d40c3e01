#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace web {

// The decoded value of the first "key=value" pair called key in a URL query ("+" is a blank, %XX a
// byte, a "%" starting no escape itself); nullopt when the key is absent.
std::optional<std::string> QueryValue(std::string_view query, std::string_view key);

}  // namespace web
