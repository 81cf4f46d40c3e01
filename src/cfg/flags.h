#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace cfg {

// A small command-line flag set: "-name=value", "-name value", one or two dashes; parsing stops at the
// first argument that is not an option or after "--". Integers are signed 32-bit, written in decimal,
// in hexadecimal behind "0x" or in octal behind a leading "0"; durations are written as "90s" or "1h30m" and are never
// negative. A boolean flag takes no separate value: "-name" sets it, "-name=false" clears it.
class FlagSet {
 public:
  explicit FlagSet(std::string program) : program_(std::move(program)) {}

  // The returned pointers stay valid for the life of the set and hold the defaults until Parse.
  int32_t* Int(std::string name, int32_t defaultValue, std::string usage);
  std::string* String(std::string name, std::string defaultValue, std::string usage);
  std::chrono::nanoseconds* Duration(std::string name, std::chrono::nanoseconds defaultValue, std::string usage);
  bool* Bool(std::string name, bool defaultValue, std::string usage);

  enum class Outcome { Ok, Help, Failed };
  // Parses args (without the program name). On Failed, Problem() says why.
  Outcome Parse(const std::vector<std::string>& args);
  const std::string& Problem() const { return problem_; }
  // Arguments left after parsing stopped.
  const std::vector<std::string>& Rest() const { return rest_; }

  // "Usage of PROGRAM:" and one entry per option in name order.
  std::string Usage() const;

 private:
  enum class Kind { Int, String, Duration, Bool };
  struct Flag {
    std::string Name;
    std::string Usage;
    std::string DefaultText;
    FlagSet::Kind Kind = FlagSet::Kind::String;
    int32_t IntValue = 0;
    std::string StringValue;
    std::chrono::nanoseconds DurationValue{0};
    bool BoolValue = false;
  };
  Flag& Add(std::string name, std::string usage, Kind kind, std::string defaultText);
  Flag* Find(const std::string& name);
  static const char* TypeWord(Kind kind);
  static std::string DefaultNote(const Flag& flag);
  base::Error Set(Flag& flag, const std::string& value);

  std::string program_;
  std::vector<std::unique_ptr<Flag>> flags_;
  std::string problem_;
  std::vector<std::string> rest_;
};

// Reads a signed 32-bit integer the way the options do; false when the text is not one.
bool ParseInt32(const std::string& text, int32_t& out);
// Reads a boolean the way the options do: 1, t, T, TRUE, true, True and their false counterparts.
bool ParseBool(const std::string& text, bool& out);

}  // namespace cfg
