#include "http/duration.h"

#include <cstdint>

namespace http {

namespace {

// value / 10^digits as a decimal with the fraction's trailing zeros (and a bare point) dropped.
std::string Decimal(uint64_t value, int digits) {
  uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  std::string out = std::to_string(value / scale);
  std::string fraction = std::to_string(value % scale);
  fraction.insert(0, static_cast<std::size_t>(digits) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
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
  if (u >= kMinute) out += std::to_string(u % kHour / kMinute) + "m";
  return out + Decimal(u % kMinute, 9) + "s";
}

}  // namespace http
