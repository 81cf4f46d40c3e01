// libFuzzer target: two paths (split at the first NUL) through every path rule in both flavours, with
// the properties the callers rely on: cleaning is idempotent, a path is the same place as itself and as
// its cleaned form, and (POSIX) a folder joined with the last element gives the cleaned path back (Dir
// of a path with a trailing separator is the path itself, as in Go).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/path.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

void Exercise(std::string_view a, std::string_view b, base::PathFlavour f) {
  const std::string clean = base::CleanPath(a, f);
  Check(base::CleanPath(clean, f) == clean);
  Check(base::SamePlace(a, a, f) && base::SamePlace(a, clean, f));
  (void)base::JoinPath({a, b}, f);
  (void)base::SamePlace(a, b, f);
  (void)base::IsAbsolutePath(a, f);
  const std::string dir = base::DirName(a, f);
  const std::string base = base::BaseName(a, f);
  if (f == base::PathFlavour::Posix && !a.ends_with('/')) Check(base::JoinPath({dir, base}, f) == clean);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view a = input.substr(0, nul);
  const std::string_view b = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const std::string slashClean = base::SlashClean(a);
  Check(base::SlashClean(slashClean) == slashClean);
  (void)base::SlashJoin({a, b});
  Exercise(a, b, base::PathFlavour::Posix);
  Exercise(a, b, base::PathFlavour::Windows);
  return 0;
}
