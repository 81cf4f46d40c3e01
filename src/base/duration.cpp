/*
 * Converts between nanosecond counts and their written form. Both directions work on an unsigned
 * magnitude with the sign held apart: formatting picks the unit by size and prints fractions
 * through one decimal helper, while parsing strips the sign and then consumes number-and-unit
 * terms from the front, adding them up until no text is left. The sum must fit a signed 64-bit
 * count after every term.
 */
#include "base/duration.h"

#include <cstdint>
#include <limits>

namespace base {

namespace {

// value / 10^digits as a decimal with the fraction's trailing zeros (and a bare point) dropped.
std::string Decimal(uint64_t value, int digits) {
  uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  std::string out = std::to_string(value / scale);
  std::string fraction = std::to_string(value % scale);
  // Puts back the leading zeros that the number lost as text: Decimal(12003000, 6) splits into 12
  // and "3000", which is padded to "003000" and trimmed to "003", giving "12.003".
  fraction.insert(0, static_cast<std::size_t>(digits) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

// Nanoseconds per unit, or 0 for an unknown unit.
uint64_t UnitScale(std::string_view unit) {
  if (unit == "ns") return 1;
  if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") return 1000;
  if (unit == "ms") return 1000000;
  if (unit == "s") return 1000000000;
  if (unit == "m") return 60ull * 1000000000;
  if (unit == "h") return 3600ull * 1000000000;
  return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one "12.5ms" term from the front of text into total; false on any fault or overflow.
bool AddTerm(std::string_view& text, uint64_t& total) {
  uint64_t whole = 0;
  std::size_t i = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (whole > (std::numeric_limits<uint64_t>::max() - 9) / 10) return false;
    whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  const bool hasWhole = i > 0;
  uint64_t fraction = 0;
  uint64_t fractionScale = 1;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      // Skipped digits are still consumed, so the unit behind them is found; at most eighteen are
      // kept.
      if (fractionScale > std::numeric_limits<uint64_t>::max() / 100) continue;  // beyond any precision
      fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
      fractionScale *= 10;
    }
    // A point needs a digit on at least one side: "1.s" and ".5s" pass, ".s" does not.
    if (!hasWhole && fractionScale == 1) return false;
  } else if (!hasWhole) {
    return false;
  }
  std::size_t unitEnd = i;
  while (unitEnd < text.size() && text[unitEnd] != '.' && !IsDigit(text[unitEnd])) ++unitEnd;
  const uint64_t scale = UnitScale(text.substr(i, unitEnd - i));
  if (scale == 0) return false;
  if (whole > std::numeric_limits<int64_t>::max() / scale) return false;
  // For "1.5m" this is 60000000000 + 5 * 60000000000 / 10 = 90000000000. The product is taken in
  // floating point because it can exceed 64 bits; what is left below a nanosecond is cut off.
  const uint64_t value =
      whole * scale + static_cast<uint64_t>(static_cast<long double>(fraction) * scale / fractionScale);
  // total never exceeds the signed maximum, so the subtraction cannot wrap.
  if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - total) return false;
  total += value;
  text.remove_prefix(unitEnd);
  return true;
}

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds d) {
  int64_t ns = d.count();
  if (ns == 0) return "0s";
  std::string sign = ns < 0 ? "-" : "";
  // The magnitude as unsigned so the most negative value is still right.
  uint64_t u = ns < 0 ? uint64_t(0) - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
  if (u < 1000) return sign + std::to_string(u) + "ns";
  if (u < 1000000) return sign + Decimal(u, 3) + "\xC2\xB5s";
  if (u < 1000000000) return sign + Decimal(u, 6) + "ms";
  constexpr uint64_t kSecond = 1000000000, kMinute = 60 * kSecond, kHour = 60 * kMinute;
  std::string out = sign;
  if (u >= kHour) out += std::to_string(u / kHour) + "h";
  // From an hour up the minutes appear even when zero, as in "1h0m0s".
  if (u >= kMinute) out += std::to_string(u % kHour / kMinute) + "m";
  return out + Decimal(u % kMinute, 9) + "s";
}

std::pair<std::chrono::nanoseconds, Error> ParseDuration(std::string_view text) {
  const Error invalid = Error::New("invalid duration \"" + std::string(text) + "\"");
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest == "0") return {std::chrono::nanoseconds(0), Error()};
  // The loop below would take an empty text or a lone sign as zero.
  if (rest.empty()) return {std::chrono::nanoseconds(0), invalid};
  uint64_t total = 0;
  while (!rest.empty()) {
    if (!AddTerm(rest, total)) return {std::chrono::nanoseconds(0), invalid};
  }
  const auto ns = static_cast<int64_t>(total);
  return {std::chrono::nanoseconds(negative ? -ns : ns), Error()};
}

}  // namespace base
