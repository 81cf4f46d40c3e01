// libFuzzer target: two paths (split at the first NUL) through every path rule in both flavours, with
// the properties the callers rely on: cleaning is idempotent, a path is the same place as itself and as
// its cleaned form, and (POSIX) a folder joined with the last element gives the cleaned path back (Dir
// of a path with a trailing separator is the path itself, as in Go).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/path.h"

namespace {

namespace path = util::path;

void Check(bool holds) {
  if (!holds) std::abort();
}

void Exercise(std::string_view a, std::string_view b, path::Flavour f) {
  const std::string clean = path::Clean(a, f);
  Check(path::Clean(clean, f) == clean);
  Check(path::SamePlace(a, a, f) && path::SamePlace(a, clean, f));
  (void)path::Join({a, b}, f);
  (void)path::SamePlace(a, b, f);
  (void)path::IsAbs(a, f);
  const std::string dir = path::Dir(a, f);
  const std::string base = path::Base(a, f);
  if (f == path::Flavour::Posix && !a.ends_with('/')) Check(path::Join({dir, base}, f) == clean);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view a = input.substr(0, nul);
  const std::string_view b = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const std::string slashClean = path::SlashClean(a);
  Check(path::SlashClean(slashClean) == slashClean);
  (void)path::SlashJoin({a, b});
  Exercise(a, b, path::Flavour::Posix);
  Exercise(a, b, path::Flavour::Windows);
  return 0;
}
