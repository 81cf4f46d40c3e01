/*
 * Runs CheckRequestURI over two tables of URIs: the first test expects no error, the second
 * compares the whole error text, so a change of wording or quoting fails it too.
 */
#include "http/websocket/request_uri.h"

#include <gtest/gtest.h>

#include <string>

namespace http {
namespace {

TEST(WebsocketRequestURI, WellFormed) {
  // A space and a bare % pass after the ?, and so do an empty port and host bytes above 0x7f.
  const std::string cases[] = {
      "/",
      "/ws?any thing%",
      "http://h",
      "http://user:pw@host:8080/p",
      "mailto:x",
      "app://",
      "http://[::1]:8080/ws",
      "http://h/%41",
      "a+b-c.d://h",
      "http://h:",
      "http://\xc3\xa9t\xc3\xa9/",
  };
  for (const std::string& uri : cases)
    EXPECT_TRUE(CheckRequestURI(uri).Ok()) << uri << ": " << CheckRequestURI(uri).Message();
}

TEST(WebsocketRequestURI, Faults) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "parse \"\": empty url"},
      {"null", "parse \"null\": invalid URI for request"},
      {"1http://h", "parse \"1http://h\": invalid URI for request"},
      {":x", "parse \":x\": missing protocol scheme"},
      {"/a\x01", "parse \"/a\\x01\": invalid control character in URL"},
      {"http://[::1/x", "parse \"http://[::1/x\": missing ']' in host"},
      {"http://h:8x/", "parse \"http://h:8x/\": invalid port \":8x\" after host"},
      {"http://[::1]x/", "parse \"http://[::1]x/\": invalid port \"x\" after host"},
      {"http://h\"h/", "parse \"http://h\\\"h/\": invalid character \"\\\"\" in host name"},
      {"http://us er@h/", "parse \"http://us er@h/\": invalid userinfo"},
      {"/%4", "parse \"/%4\": invalid URL escape \"%4\""},
      {"http://h%g1/", "parse \"http://h%g1/\": invalid URL escape \"%g1\""},
  };
  for (const auto& [uri, message] : cases) EXPECT_EQ(CheckRequestURI(uri).Message(), message) << uri;
}

}  // namespace
}  // namespace http
