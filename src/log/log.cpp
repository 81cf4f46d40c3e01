/*
 * Filters entries by level, lays each out as one line of text and writes it under a lock. Write is
 * the path through: it checks the level, has FormatLine build the line from the message, the
 * fields and the elapsed seconds, and hands it to WriteLine. Setup and the writers share one
 * handler, whose settings are atomics, so that only the output itself needs the mutex.
 */
#include "log/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "log/escape.h"
#include "platform/console.h"
#include "platform/environment.h"

namespace logging {

namespace {

struct LevelStyle {
  const char* Name;
  int Colour;
};

LevelStyle StyleOf(Level level) {
  switch (level) {
    case Level::Debug: return {"DEBUG", 37};
    case Level::Info: return {"INFO", 34};
    case Level::Warn: return {"WARN", 33};
    case Level::Error: return {"ERROR", 31};
    case Level::Fatal: return {"FATAL", 31};
  }
  return {"INFO", 34};
}

using Clock = std::chrono::steady_clock;

// The handler's state: its level and the moment the seconds counter started.
struct Handler {
  std::atomic<int> Level{static_cast<int>(Level::Info)};
  std::atomic<Clock::rep> Start{Clock::now().time_since_epoch().count()};
  std::atomic<bool> ToStderr{false};
  // Runs while TheHandler's static is being built, so ColoursFor must not call TheHandler.
  std::atomic<bool> Colours{ColoursFor(Output::Stdout)};
  std::mutex Output;  // guards standard output: one whole line at a time
};

// Built at the first call, by one thread even when several arrive together.
Handler& TheHandler() {
  static Handler h;
  return h;
}

// The whole line in one write under the lock: lines never interleave, and none is held back in a buffer.
void WriteLine(std::string_view line) {
  std::scoped_lock lock(TheHandler().Output);
  if (TheHandler().ToStderr.load(std::memory_order_relaxed)) {
    platform::WriteStderr(line);
  } else {
    platform::WriteStdout(line);
  }
}

long long SecondsSinceStart() {
  auto start = Clock::time_point(Clock::duration(TheHandler().Start.load(std::memory_order_relaxed)));
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
}

}  // namespace

// The settings are stored one by one, not as a unit: an entry written by another thread meanwhile
// may see some new and others old.
void Setup(Level level, Output output) {
  TheHandler().Start.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  TheHandler().ToStderr.store(output == Output::Stderr, std::memory_order_relaxed);
  TheHandler().Colours.store(ColoursFor(output), std::memory_order_relaxed);
  TheHandler().Level.store(static_cast<int>(level), std::memory_order_relaxed);
}

bool Enabled(Level level) { return static_cast<int>(level) >= TheHandler().Level.load(std::memory_order_relaxed); }

bool ColoursFor(Output output) {
  const bool terminal = output == Output::Stderr ? platform::StderrIsConsole() : platform::StdoutIsConsole();
  return terminal && platform::EnvironmentValue("TERM") != "dumb" && platform::EnvironmentValue("NO_COLOR").empty();
}

// Without colours, level Info at 7 seconds with the message "ready" and a field port of 8080 gives
// "  INFO[0007] ready", the message padded to 25 characters, then " port=8080" and the line feed.
std::string FormatLine(Level level, long long seconds, std::string_view message, Fields fields, bool colours) {
  const LevelStyle style = StyleOf(level);
  const std::string colour = colours ? "\x1b[" + std::to_string(style.Colour) + "m" : "";
  const std::string reset = colours ? "\x1b[0m" : "";
  std::string line;
  line.reserve(64 + message.size());
  line += colour;
  line += base::Format("%6s", style.Name);
  line += reset;
  line += base::Format("[%04d] ", seconds);
  // Padded after escaping, so the width counts the escapes' own characters; a longer message is
  // not cut.
  line += base::Format("%-25s", Escaped(message));
  // Stable, so fields that share a name keep the order they were given in.
  std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, value] : fields) {
    line += ' ';
    line += colour;
    AppendEscaped(line, name);
    line += reset;
    line += '=';
    AppendEscaped(line, value);
  }
  line += '\n';
  return line;
}

void Write(Level level, std::string_view message, Fields fields) {
  if (!Enabled(level)) return;
  WriteLine(FormatLine(level, SecondsSinceStart(), message, std::move(fields),
                       TheHandler().Colours.load(std::memory_order_relaxed)));
}

}  // namespace logging
