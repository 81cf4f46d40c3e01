#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <thread>
#include <vector>

#include "support/fake_tools.h"
#include "img/compress.h"
#include "log/log.h"
#include "platform/child_process.h"
#include "support/test_support.h"

namespace {

using ::testing::HasSubstr;
using testing_support::FakeTools;

struct RunCase {
  std::string Name;
  std::string Body;
  std::string Output;
  std::string Error;        // empty: success
  std::string Logged = "";  // how the log shows the error, when it is escaped there
};

TEST(Execute, FoldsExitStatusAndStreamsIntoTheResult) {
  const RunCase cases[] = {
      {"silent success", "printf 'out\\n'", "out\n", ""},
      {"warning on a clean exit", "printf out; printf 'warning\\n' >&2", "", "the compressor tool failed: warning"},
      {"exit 99", "exit 99", "", "the compressor tool failed: exit status 99"},
      {"exit 99 with text", "printf 'bad file' >&2; exit 99", "", "the compressor tool failed: bad file"},
      {"both streams and a failure", "printf o; printf e >&2; exit 3", "", "the compressor tool failed: e"},
      {"percent signs and line breaks", "printf '\\n100%% %%s %%d\\nnext\\n' >&2; exit 1", "",
       "the compressor tool failed: 100% %s %d"},
      {"terminal commands", "printf '\\033]52;c;Zm9v\\007' >&2; exit 1", "",
       "the compressor tool failed: \x1b]52;c;Zm9v\x07", "the compressor tool failed: \\x1b]52;c;Zm9v\\x07"},
      {"killed", "kill -KILL $$", "", "the compressor tool failed: signal: Killed"},
      {"stdin is empty", "if read line; then echo got; else echo eof; fi", "eof\n", ""},
  };
  for (const auto& c : cases) {
    FakeTools tools;
    tools.Add("tool", c.Body);
    testing::internal::CaptureStdout();
    auto [output, err] = img::Execute(img::Tools{tools.Dir()}, "tool", {});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, c.Output) << c.Name;
    EXPECT_EQ(err.Message(), c.Error) << c.Name;
    if (c.Error.empty()) {
      EXPECT_EQ(log, "") << c.Name;
    } else {
      const std::string logged = c.Logged.empty() ? c.Error : c.Logged;
      EXPECT_THAT(log, HasSubstr("[cmd] " + tools.Dir() + "/tool: " + logged)) << c.Name;
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.Name;
      EXPECT_EQ(log.find("\x1b]"), std::string::npos) << c.Name;
    }
  }
}

// What its compressor expects of a tool is logged at debug level with both streams, never as an error: a
// success (cwebp's statistics, the quantizer's status 99), or an outcome in the tool's own words, which
// become the image's reason (a search that reached nothing).
TEST(Execute, AnExpectedRunIsLoggedAtDebugLevelNeverAsAnError) {
  const struct {
    img::Expected Expected;
    std::string Want;  // the error's message; "" for a success
  } cases[] = {
      {[](const platform::ProcessRun& run) {
         return run.ExitCode == 3 ? img::Taken::AsSuccess : img::Taken::AsFailure;
       },
       ""},
      {[](const platform::ProcessRun& run) {
         return run.ExitCode == 3 ? img::Taken::AsOutcome : img::Taken::AsFailure;
       },
       "cannot reach score 90 smaller"},
  };
  FakeTools tools;
  tools.Add("tool", "printf out; printf 'cannot reach score 90 smaller\\nOutput: 144 bytes\\n' >&2; exit 3");
  for (const auto& c : cases) {
    logging::Setup(logging::Level::Debug);
    testing::internal::CaptureStdout();
    auto [output, err] = img::Execute(img::Tools{tools.Dir()}, "tool", {}, {}, c.Expected);
    const std::string log = testing::internal::GetCapturedStdout();
    logging::Setup(logging::Level::Info);
    EXPECT_EQ(err.Message(), c.Want);
    EXPECT_EQ(output, c.Want.empty() ? "out" : "");
    EXPECT_THAT(log, HasSubstr("DEBUG"));
    EXPECT_THAT(log, HasSubstr("as expected, exit status 3"));
    EXPECT_THAT(log, HasSubstr("Output: 144 bytes"));
    EXPECT_THAT(log, testing::Not(HasSubstr("ERROR")));
  }
}

TEST(Execute, LogsBothStreamsOfAFailure) {
  FakeTools tools;
  tools.Add("tool", "printf 'to out'; printf 'to err' >&2; exit 2");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(img::Execute(img::Tools{tools.Dir()}, "tool", {}).second);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_THAT(log, HasSubstr("ERROR"));
  EXPECT_THAT(log, HasSubstr("err=to err "));
  EXPECT_THAT(log, HasSubstr("std=to out\n"));
}

TEST(Execute, PassesArgumentsUnchangedAndRunsInTheToolFolder) {
  FakeTools tools;
  tools.Add("tool", "");
  const std::vector<std::string> args = {"a b", "\"quoted\" 'single'", "-dash",          "", "$HOME",
                                         "*",   "two\nlines",          "relative/in.png"};
  auto [output, err] = img::Execute(img::Tools{tools.Dir()}, "tool", args);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(tools.LastArgs(), args);
  EXPECT_EQ(tools.LastWorkingDir(), tools.Dir());
}

// The tools run one per processor already: an OpenMP tool that started a thread per processor as well
// would spend more time waiting for its threads than computing. The rest of the environment stays.
TEST(Execute, EachToolComputesOnOneThreadInTheServersEnvironment) {
  FakeTools tools;
  tools.Add("tool", "printf '%s %s' \"$OMP_NUM_THREADS\" \"$HOME\"");
  auto [output, err] = img::Execute(img::Tools{tools.Dir()}, "tool", {});
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(output, std::string("1 ") + std::getenv("HOME"));
  const platform::ProcessRun plain = platform::RunProcess("/bin/sh", {"-c", "printf %s \"${OMP_NUM_THREADS-unset}\""});
  EXPECT_EQ(plain.Out, "unset");
}

TEST(Execute, RelativeToolFolderIsTakenFromTheServersFolder) {
  FakeTools tools;
  tools.Add("tool", "printf ok");
  // The tool's path has to be resolved before the child changes folder: bin/tool looked up from
  // inside bin would mean bin/bin/tool.
  auto [output, err] = img::Execute({std::filesystem::relative(tools.Dir()).string()}, "tool", {});
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(output, "ok");
  EXPECT_EQ(tools.LastWorkingDir(), tools.Dir());
}

TEST(Execute, StartFailuresNameThePath) {
  struct Case {
    std::string Name;
    std::string Tool;
    std::string BinDir;  // empty: the fake tool folder
    std::string Error;
  };
  FakeTools tools;
  tools.Add("plain", "", 0644);
  const std::string missingDir = tools.Dir() + "/missing";
  const Case cases[] = {
      {"missing", "nope", "", "the compressor nope is missing from " + tools.Dir()},
      {"not executable", "plain", "",
       "the compressor plain could not be started: fork/exec " + tools.Dir() + "/plain: Permission denied"},
      {"missing tool folder", "tool", missingDir, "the compressor tool is missing from " + missingDir},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto [output, err] = img::Execute({c.BinDir.empty() ? tools.Dir() : c.BinDir}, c.Tool, {"x"});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "") << c.Name;
    EXPECT_EQ(err.Message(), c.Error) << c.Name;
    EXPECT_THAT(log, HasSubstr(": " + c.Error + " ")) << c.Name;
    EXPECT_THAT(log, HasSubstr("err= ")) << c.Name;
    EXPECT_THAT(log, HasSubstr("std=\n")) << c.Name;
  }
}

// A runner that reads one stream to its end before the other would stall on a full pipe.
TEST(Execute, DrainsBothStreamsOfALoudTool) {
  FakeTools tools;
  tools.Add("loud", "head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 5000000 /dev/zero | tr '\\0' o");
  testing::internal::CaptureStdout();
  auto [output, err] = img::Execute(img::Tools{tools.Dir()}, "loud", {});
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(output, "");
  EXPECT_EQ(err.Message(), "the compressor loud failed: " + std::string(240, 'e') + "…");
  EXPECT_THAT(log, HasSubstr(std::string(5000000, 'o')));

  tools.Add("big", "head -c 5000000 /dev/zero | tr '\\0' o");
  auto [big, bigErr] = img::Execute(img::Tools{tools.Dir()}, "big", {});
  EXPECT_FALSE(bigErr);
  EXPECT_EQ(big.size(), 5000000u);
}

// Tools started and ended side by side each get their own output and status, whatever order they end in.
TEST(Execute, ToolsRunningAtOnceKeepTheirOwnOutputAndStatus) {
  FakeTools tools;
  tools.Add("tool",
            "sleep 0.0$(( $1 % 7 )); k=$(( $1 % 3 )); "
            "if [ $k -eq 0 ]; then printf \"out $1\"; else printf \"err $1\" >&2; exit $k; fi");
  constexpr int kTools = 24;
  std::vector<img::ToolResult> results(kTools);
  testing::internal::CaptureStdout();
  {
    std::vector<std::jthread> runners;
    for (int i = 0; i < kTools; ++i) {
      runners.emplace_back([&, i] { results[i] = img::Execute(img::Tools{tools.Dir()}, "tool", {std::to_string(i)}); });
    }
  }
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < kTools; ++i) {
    const auto& [output, err] = results[i];
    if (i % 3 == 0) {
      EXPECT_FALSE(err) << i << ": " << err.Message();
      EXPECT_EQ(output, "out " + std::to_string(i));
    } else {
      EXPECT_EQ(err.Message(), "the compressor tool failed: err " + std::to_string(i)) << i;
    }
  }
}

// A child given no working folder runs in the caller's as it is when the child starts.
TEST(RunProcess, RunsInTheCallersFolderOfTheMoment) {
  const std::filesystem::path before = std::filesystem::current_path();
  testing_support::TempDir elsewhere;
  const platform::ProcessRun first = platform::RunProcess("/bin/pwd", {});
  std::filesystem::current_path(elsewhere.Path());
  const platform::ProcessRun second = platform::RunProcess("/bin/pwd", {});
  std::filesystem::current_path(before);
  EXPECT_EQ(first.Out, before.string() + "\n");
  EXPECT_EQ(second.Out, std::filesystem::canonical(elsewhere.Path()).string() + "\n");
}

// Whether the process is gone: ended and reaped, or ended and waiting for a parent that never reaps.
bool Gone(pid_t pid) {
  const std::string stat = testing_support::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stat.find(") Z ") != std::string::npos;
}

// Waits until the process is gone; false when it is still there after ten seconds.
bool EventuallyGone(pid_t pid) {
  // 1000 rounds of 10 ms make the ten seconds. The check after the loop decides the result, so an
  // end during the last sleep still counts.
  for (int i = 0; i < 1000 && !Gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Gone(pid);
}

// A tool that hangs, with a child of its own holding its output open: each way of ending it must end
// both, fail the run with a text saying why, and log it naming the tool.
class EndedTool : public testing::Test {
 protected:
  EndedTool() : started_(tools_.Dir() + "/started") {
    // Both process ids are written before the started signal, so a test that has waited for it can
    // read them. The closing wait keeps the script alive beside its child.
    tools_.Add("hang", "echo $$ > '" + tools_.Dir() + "/tool'; sleep 600 & echo $! > '" + tools_.Dir() +
                           "/child'; echo > '" + tools_.Dir() + "/started'; wait");
  }
  pid_t Tool() { return std::stoi(testing_support::ReadFile(tools_.Dir() + "/tool")); }
  pid_t Child() { return std::stoi(testing_support::ReadFile(tools_.Dir() + "/child")); }

  // Declared before started_, whose path lies in this object's folder: members are constructed in
  // this order.
  FakeTools tools_;
  testing_support::FifoSignal started_;
};

TEST_F(EndedTool, AfterTheTimeLimit) {
  testing::internal::CaptureStdout();
  auto [output, err] = img::Execute({tools_.Dir(), std::chrono::milliseconds(300)}, "hang", {});
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err.Message(), "the compressor hang ran longer than the tool time-out of 300ms");
  EXPECT_THAT(log, HasSubstr("[cmd] " + tools_.Dir() +
                             "/hang: the compressor hang ran longer than the tool time-out of 300ms"));
  EXPECT_TRUE(EventuallyGone(Child()));
}

TEST_F(EndedTool, WhenAStopIsRequested) {
  std::stop_source stop;
  std::thread stopper([&] {
    if (started_.Wait()) stop.request_stop();
  });
  testing::internal::CaptureStdout();
  auto [output, err] = img::Execute(img::Tools{tools_.Dir()}, "hang", {}, stop.get_token());
  testing::internal::GetCapturedStdout();
  stopper.join();
  EXPECT_EQ(err.Message(), "stopped");
  EXPECT_TRUE(EventuallyGone(Child()));

  tools_.ClearCalls();
  testing::internal::CaptureStdout();
  auto [none, refused] = img::Execute(img::Tools{tools_.Dir()}, "hang", {}, stop.get_token());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(refused.Message(), "stopped");
  EXPECT_TRUE(tools_.Calls().empty());
}

// A server killed outright takes its tools with it: none goes on writing into the user's folder. A forked
// copy of this test plays the server; only the forking thread lives on in it, and it ends without
// returning to the test framework.
TEST_F(EndedTool, WhenTheServerIsKilled) {
  const pid_t server = ::fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    [[maybe_unused]] const img::ToolResult result = img::Execute(img::Tools{tools_.Dir()}, "hang", {});
    ::_exit(0);
  }
  const bool toolStarted = started_.Wait();
  ::kill(server, SIGKILL);
  ::waitpid(server, nullptr, 0);
  ASSERT_TRUE(toolStarted);
  EXPECT_TRUE(EventuallyGone(Tool()));
  EXPECT_TRUE(EventuallyGone(Child()));
}

}  // namespace
