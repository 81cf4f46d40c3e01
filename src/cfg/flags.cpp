#include "cfg/flags.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "util/format.h"

namespace cfg {

bool ParseInt32(const std::string& text, int32_t& out) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  long long value = 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    if (digit >= base) return false;
    value = value * base + digit;
    if (value > static_cast<long long>(INT32_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

int32_t* FlagSet::Int(std::string name, int32_t default_value, std::string usage) {
  auto flag = std::make_unique<Flag>();
  flag->name = std::move(name);
  flag->usage = std::move(usage);
  flag->is_int = true;
  flag->int_value = default_value;
  flag->default_text = std::to_string(default_value);
  flags_.push_back(std::move(flag));
  return &flags_.back()->int_value;
}

std::string* FlagSet::String(std::string name, std::string default_value, std::string usage) {
  auto flag = std::make_unique<Flag>();
  flag->name = std::move(name);
  flag->usage = std::move(usage);
  flag->default_text = default_value;
  flag->string_value = std::move(default_value);
  flags_.push_back(std::move(flag));
  return &flags_.back()->string_value;
}

FlagSet::Flag* FlagSet::Find(const std::string& name) {
  for (auto& flag : flags_)
    if (flag->name == name) return flag.get();
  return nullptr;
}

util::Error FlagSet::Set(Flag& flag, const std::string& value) {
  if (!flag.is_int) {
    flag.string_value = value;
    return {};
  }
  if (!ParseInt32(value, flag.int_value))
    return util::Error::New(util::Format("invalid value \"%s\" for flag -%s: parse error", value, flag.name));
  return {};
}

FlagSet::Outcome FlagSet::Parse(const std::vector<std::string>& args) {
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;
    std::size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) {  // "--" ends the options
      ++i;
      break;
    }
    std::string body = arg.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      problem_ = "bad flag syntax: " + arg;
      return Outcome::Failed;
    }
    std::size_t eq = body.find('=');
    std::string name = body.substr(0, eq);
    Flag* flag = Find(name);
    if (!flag) {
      if (name == "help" || name == "h") return Outcome::Help;
      problem_ = "flag provided but not defined: -" + name;
      return Outcome::Failed;
    }
    std::string value;
    if (eq != std::string::npos) {
      value = body.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      problem_ = "flag needs an argument: -" + name;
      return Outcome::Failed;
    }
    if (util::Error err = Set(*flag, value)) {
      problem_ = err.message();
      return Outcome::Failed;
    }
  }
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return Outcome::Ok;
}

std::string FlagSet::Usage() const {
  std::vector<const Flag*> sorted;
  for (const auto& flag : flags_) sorted.push_back(flag.get());
  std::sort(sorted.begin(), sorted.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
  std::string out = "Usage of " + program_ + ":\n";
  for (const Flag* flag : sorted) {
    out += "  -" + flag->name + " " + (flag->is_int ? "int" : "string") + "\n    \t" + flag->usage;
    if (flag->is_int ? flag->default_text != "0" : !flag->default_text.empty()) {
      out += flag->is_int ? " (default " + flag->default_text + ")" : " (default \"" + flag->default_text + "\")";
    }
    out += "\n";
  }
  return out;
}

}  // namespace cfg
