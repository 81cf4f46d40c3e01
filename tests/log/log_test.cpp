/*
 * Compares whole lines from logging::FormatLine with expected text, with colours and without. A
 * line holds the level, the seconds, the message and any fields, and ends in a newline.
 */
#include "log/log.h"

#include <gtest/gtest.h>

namespace {

TEST(LogLine, FormatsLevelCounterMessageAndFields) {
  using logging::Level;
  struct Case {
    logging::Level Level;
    // Filled with zeros to four digits; 10000 simply takes five.
    long long Seconds;
    // Padded to 25 columns after escaping, and counted in characters, not bytes: the accented
    // message is 5 bytes but 3 characters, so it gets 22 spaces. A longer message is not cut.
    std::string Message;
    // Printed in name order: std, given before err, still comes out after it.
    logging::Fields Fields;
    std::string Line;
  } cases[] = {
      {Level::Info, 0, "Server Starting...", {}, "\x1b[34m  INFO\x1b[0m[0000] Server Starting...       \n"},
      {Level::Debug, 12, "d", {}, "\x1b[37m DEBUG\x1b[0m[0012] d                        \n"},
      {Level::Warn, 9999, "w", {}, "\x1b[33m  WARN\x1b[0m[9999] w                        \n"},
      {Level::Error,
       10000,
       "a message longer than twenty-five",
       {},
       "\x1b[31m ERROR\x1b[0m[10000] a message longer than twenty-five\n"},
      {Level::Fatal, 1, "f", {}, "\x1b[31m FATAL\x1b[0m[0001] f                        \n"},
      {Level::Error,
       3,
       "[cmd] failed",
       {{"std", "out"}, {"err", "exit status 1"}},
       "\x1b[31m ERROR\x1b[0m[0003] [cmd] failed              \x1b[31merr\x1b[0m=exit status 1 "
       "\x1b[31mstd\x1b[0m=out\n"},
      {Level::Info,
       0,
       "\xC3\xA9t\xC3\xA9",
       {},
       "\x1b[34m  INFO\x1b[0m[0000] \xC3\xA9t\xC3\xA9                      \n"},
      // Text from outside cannot end the line, start another or send the terminal a command.
      {Level::Warn,
       1,
       "/p/\x1b[2Ja\nb",
       {{"std", "x\r\n\x1b]52;c;Zm9v\x07"}},
       "\x1b[33m  WARN\x1b[0m[0001] /p/\\x1b[2Ja\\nb            \x1b[33mstd\x1b[0m=x\\r\\n\\x1b]52;c;Zm9v\\x07\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::FormatLine(c.Level, c.Seconds, c.Message, c.Fields, true), c.Line);
}

// A file or pipe gets the same line without a single colour code.
TEST(LogLine, WithoutColoursHoldsNoEscapeSequence) {
  EXPECT_EQ(logging::FormatLine(logging::Level::Error, 3, "[cmd] failed", {{"std", "out"}, {"err", "C:\\x\\y"}}, false),
            " ERROR[0003] [cmd] failed              err=C:\\x\\y std=out\n");
}

}  // namespace
