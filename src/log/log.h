#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.h"

// The application log: one process-wide levelled logger writing one line per entry to standard output. Every function
// here may be called from any thread; lines never interleave.
namespace logging {

enum class Level { Debug, Info, Warn, Error, Fatal };

using Fields = std::vector<std::pair<std::string, std::string>>;

// Where the lines go: standard output for the server, standard error for a subcommand, whose standard
// output carries its results.
enum class Output { Stdout, Stderr };

// Points the log at its output, starts its seconds counter and sets the level below which entries are
// dropped. Before Setup, entries are written to standard output at level info with the counter started
// at first use.
void Setup(Level level, Output output = Output::Stdout);
bool Enabled(Level level);

// Writes one entry: the message with its named fields.
void Write(Level level, std::string_view message, Fields fields = {});

// The line of one entry, exactly as written: level (coloured, with the field names, when colours),
// seconds counter, padded message, fields. The message and the fields are escaped as log/escape.h says,
// since they carry text from outside.
std::string FormatLine(Level level, long long seconds, std::string_view message, Fields fields, bool colours);

// Whether lines written to output carry colours: only on a terminal (not "dumb"), unless NO_COLOR is set
// to anything. A file or pipe gets plain text.
bool ColoursFor(Output output);

template <class... Args>
void Debug(std::string_view format, const Args&... args) {
  if (Enabled(Level::Debug)) Write(Level::Debug, base::Format(format, args...));
}
template <class... Args>
void Info(std::string_view format, const Args&... args) {
  if (Enabled(Level::Info)) Write(Level::Info, base::Format(format, args...));
}
template <class... Args>
void Warn(std::string_view format, const Args&... args) {
  if (Enabled(Level::Warn)) Write(Level::Warn, base::Format(format, args...));
}
template <class... Args>
void Error(std::string_view format, const Args&... args) {
  if (Enabled(Level::Error)) Write(Level::Error, base::Format(format, args...));
}

// An entry with named fields attached: logging::With("std", out).With("err", err).Error("...", ...).
class Entry {
 public:
  Entry With(std::string name, std::string value) && {
    fields_.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
  }
  template <class... Args>
  void Error(std::string_view format, const Args&... args) && {
    if (Enabled(Level::Error)) Write(Level::Error, base::Format(format, args...), std::move(fields_));
  }
  template <class... Args>
  void Warn(std::string_view format, const Args&... args) && {
    if (Enabled(Level::Warn)) Write(Level::Warn, base::Format(format, args...), std::move(fields_));
  }
  template <class... Args>
  void Info(std::string_view format, const Args&... args) && {
    if (Enabled(Level::Info)) Write(Level::Info, base::Format(format, args...), std::move(fields_));
  }
  template <class... Args>
  void Debug(std::string_view format, const Args&... args) && {
    if (Enabled(Level::Debug)) Write(Level::Debug, base::Format(format, args...), std::move(fields_));
  }

 private:
  Fields fields_;
};

inline Entry With(std::string name, std::string value) { return Entry().With(std::move(name), std::move(value)); }

}  // namespace logging
