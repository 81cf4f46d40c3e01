/*
 * Turns command-line arguments into typed values that the flag set owns. Options are declared
 * first, and the pointers handed out then show what Parse stores. Parse looks up each name, finds
 * its value and lets Set convert it by kind; the first problem stops it, and options set before
 * that keep their new values. Usage prints the default texts recorded at declaration, so parsing
 * does not change them.
 */
#include "cfg/flags.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/duration.h"
#include "base/format.h"
#include "base/text.h"

namespace cfg {

// The prefix picks the base: "0x10" gives 16, "010" gives 8, and "08" fails because 8 is no octal
// digit. out is written only on success.
bool ParseInt32(const std::string& text, int32_t& out) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The size test leaves a lone "0" to the decimal branch; as octal it would lose its only digit.
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  // Catches an empty text, a lone sign and a bare "0x".
  if (s.empty()) return false;
  long long value = 0;
  for (char c : s) {
    const int digit = base::HexDigitValue(c);
    if (digit < 0 || digit >= base) return false;
    value = value * base + digit;
    // One more than INT32_MAX is let through here for -2147483648; without a minus the range test
    // below refuses it. Stopping early also keeps value from overflowing on long input.
    if (value > static_cast<long long>(INT32_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// Only these exact spellings count; for any other text out keeps its value.
bool ParseBool(const std::string& text, bool& out) {
  static const std::string kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const std::string kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  const bool isTrue = std::find(std::begin(kTrue), std::end(kTrue), text) != std::end(kTrue);
  const bool isFalse = std::find(std::begin(kFalse), std::end(kFalse), text) != std::end(kFalse);
  if (isTrue || isFalse) out = isTrue;
  return isTrue || isFalse;
}

// Each Flag has its own allocation, so pointers to its values survive when flags_ grows.
FlagSet::Flag& FlagSet::Add(std::string name, std::string usage, Kind kind, std::string defaultText) {
  auto flag = std::make_unique<Flag>();
  flag->Name = std::move(name);
  flag->Usage = std::move(usage);
  flag->Kind = kind;
  flag->DefaultText = std::move(defaultText);
  flags_.push_back(std::move(flag));
  return *flags_.back();
}

int32_t* FlagSet::Int(std::string name, int32_t defaultValue, std::string usage) {
  Flag& flag = Add(std::move(name), std::move(usage), Kind::Int, std::to_string(defaultValue));
  flag.IntValue = defaultValue;
  return &flag.IntValue;
}

std::string* FlagSet::String(std::string name, std::string defaultValue, std::string usage) {
  // The default is copied here, since the next statement moves it away.
  Flag& flag = Add(std::move(name), std::move(usage), Kind::String, defaultValue);
  flag.StringValue = std::move(defaultValue);
  return &flag.StringValue;
}

std::chrono::nanoseconds* FlagSet::Duration(std::string name, std::chrono::nanoseconds defaultValue,
                                            std::string usage) {
  Flag& flag = Add(std::move(name), std::move(usage), Kind::Duration, base::FormatDuration(defaultValue));
  flag.DurationValue = defaultValue;
  return &flag.DurationValue;
}

bool* FlagSet::Bool(std::string name, bool defaultValue, std::string usage) {
  Flag& flag = Add(std::move(name), std::move(usage), Kind::Bool, defaultValue ? "true" : "false");
  flag.BoolValue = defaultValue;
  return &flag.BoolValue;
}

// When two options share a name, the one declared first is found.
FlagSet::Flag* FlagSet::Find(const std::string& name) {
  for (auto& flag : flags_)
    if (flag->Name == name) return flag.get();
  return nullptr;
}

// A refused value leaves the flag as it was, because each case stores only after a successful
// parse.
base::Error FlagSet::Set(Flag& flag, const std::string& value) {
  const auto invalid = [&](const std::string& why) {
    return base::Error::New(base::Format("invalid value \"%s\" for flag -%s: %s", value, flag.Name, why));
  };
  switch (flag.Kind) {
    case Kind::String: flag.StringValue = value; return {};
    case Kind::Int:
      if (!ParseInt32(value, flag.IntValue)) return invalid("parse error");
      return {};
    case Kind::Duration: {
      auto [duration, err] = base::ParseDuration(value);
      // A negative duration is refused with the same words as an unreadable one.
      if (err || duration.count() < 0) return invalid("parse error");
      flag.DurationValue = duration;
      return {};
    }
    case Kind::Bool:
      if (!ParseBool(value, flag.BoolValue)) return invalid("parse error");
      return {};
  }
  return {};
}

// Finds an option written after the first plain argument, where Parse no longer reads options.
// After "--" such texts are deliberate arguments, so nothing is returned; a lone "-" does not
// count either.
std::string FlagSet::OptionAmongArguments() const {
  if (endedByDashes_) return "";
  for (const std::string& arg : rest_) {
    if (arg.size() > 1 && arg[0] == '-') return arg;
  }
  return "";
}

FlagSet::Outcome FlagSet::Parse(const std::vector<std::string>& args) {
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument or a lone "-" is a plain argument and ends the options.
    if (arg.size() < 2 || arg[0] != '-') break;
    std::size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) {  // "--" ends the options
      // Steps over the "--" itself, so it does not appear in Rest().
      ++i;
      endedByDashes_ = true;
      break;
    }
    std::string body = arg.substr(dashes);
    // Refuses forms such as "---name" and "-=value", which hold no usable name.
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      problem_ = "bad flag syntax: " + arg;
      return Outcome::Failed;
    }
    std::size_t eq = body.find('=');
    // Without "=", eq is npos and the whole body is the name.
    std::string name = body.substr(0, eq);
    Flag* flag = Find(name);
    if (!flag) {
      // Asked only after the lookup fails, so a program can declare its own "h" or "help".
      if (name == "help" || name == "h") return Outcome::Help;
      problem_ = "flag provided but not defined: -" + name;
      return Outcome::Failed;
    }
    std::string value;
    if (eq != std::string::npos) {
      value = body.substr(eq + 1);
    } else if (flag->Kind == Kind::Bool) {
      // The next argument is not consumed: "-name false" sets the flag and leaves "false" as the
      // first plain argument.
      value = "true";
    } else if (i + 1 < args.size()) {
      // Taken whatever it looks like, so "-name -5" passes "-5" as the value.
      value = args[++i];
    } else {
      problem_ = "flag needs an argument: -" + name;
      return Outcome::Failed;
    }
    if (base::Error err = Set(*flag, value)) {
      problem_ = err.Message();
      return Outcome::Failed;
    }
  }
  // Reached only on success; Help and Failed return earlier and leave rest_ untouched.
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return Outcome::Ok;
}

const char* FlagSet::TypeWord(Kind kind) {
  switch (kind) {
    case Kind::Int: return "int";
    case Kind::Duration: return "duration";
    // No type word, as a boolean takes no separate value.
    case Kind::Bool: return "";
    case Kind::String: break;
  }
  return "string";
}

// " (default …)" unless the default is the type's zero value; texts are quoted.
std::string FlagSet::DefaultNote(const Flag& flag) {
  // The comparison is on text, so the "0s" below must match how base::FormatDuration writes zero.
  switch (flag.Kind) {
    case Kind::Int: return flag.DefaultText == "0" ? "" : " (default " + flag.DefaultText + ")";
    case Kind::Duration: return flag.DefaultText == "0s" ? "" : " (default " + flag.DefaultText + ")";
    case Kind::Bool: return flag.DefaultText == "false" ? "" : " (default " + flag.DefaultText + ")";
    case Kind::String: break;
  }
  return flag.DefaultText.empty() ? "" : " (default \"" + flag.DefaultText + "\")";
}

std::string FlagSet::Usage() const {
  std::vector<const Flag*> sorted;
  // Sorting pointers leaves flags_ in declaration order, which Find relies on for repeated names.
  for (const auto& flag : flags_) sorted.push_back(flag.get());
  std::sort(sorted.begin(), sorted.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  std::string out = "Usage of " + program_ + ":\n";
  for (const Flag* flag : sorted) {
    const std::string type = TypeWord(flag->Kind);
    out += "  -" + flag->Name + (type.empty() ? "" : " " + type) + "\n    \t" + flag->Usage;
    out += DefaultNote(*flag) + "\n";
  }
  return out;
}

}  // namespace cfg
