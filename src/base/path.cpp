#include "base/path.h"

#include <vector>

namespace base {

namespace {

bool IsSep(char c, PathFlavour f) { return c == '/' || (f == PathFlavour::Windows && c == '\\'); }
char Sep(PathFlavour f) { return f == PathFlavour::Windows ? '\\' : '/'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of the Windows volume prefix: "C:" or "\\server\share".
std::size_t VolumeLength(std::string_view p, PathFlavour f) {
  if (f != PathFlavour::Windows) return 0;
  if (p.size() >= 2 && p[1] == ':' && IsLetter(p[0])) return 2;
  if (p.size() >= 5 && IsSep(p[0], f) && IsSep(p[1], f) && !IsSep(p[2], f) && p[2] != '.') {
    std::size_t n = 3;
    while (n < p.size() && !IsSep(p[n], f)) ++n;
    if (n < p.size() - 1) {
      ++n;
      if (IsSep(p[n], f) || p[n] == '.') return 0;
      while (n < p.size() && !IsSep(p[n], f)) ++n;
      return n;
    }
  }
  return 0;
}

// Lexical cleaning of the part after the volume, with sep as output separator.
std::string CleanElements(std::string_view p, bool (*isSep)(char, PathFlavour), PathFlavour f, char sep) {
  const bool rooted = !p.empty() && isSep(p[0], f);
  std::vector<std::string_view> out;
  std::size_t dotdots = 0;  // leading ".." kept for relative paths
  std::size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && isSep(p[i], f)) ++i;
    std::size_t start = i;
    while (i < p.size() && !isSep(p[i], f)) ++i;
    std::string_view elem = p.substr(start, i - start);
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      if (out.size() > dotdots) {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(elem);
        ++dotdots;
      }
      continue;
    }
    out.push_back(elem);
  }
  std::string result;
  if (rooted) result += sep;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k) result += sep;
    result.append(out[k]);
  }
  if (result.empty()) result = ".";
  return result;
}

bool SlashOnly(char c, PathFlavour) { return c == '/'; }

}  // namespace

std::string SlashClean(std::string_view p) { return CleanElements(p, SlashOnly, PathFlavour::Posix, '/'); }

std::string SlashJoin(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined.append(part);
  }
  return joined.empty() ? joined : SlashClean(joined);
}

std::string CleanPath(std::string_view p, PathFlavour f) {
  const std::size_t vol = VolumeLength(p, f);
  std::string_view rest = p.substr(vol);
  std::string volume(p.substr(0, vol));
  if (f == PathFlavour::Windows)
    for (char& c : volume)
      if (c == '/') c = '\\';
  if (rest.empty() && vol > 2) return volume;  // a bare UNC share
  if (rest.empty() && vol == 2) return volume + ".";
  std::string cleaned = CleanElements(rest, IsSep, f, Sep(f));
  // Cleaning ".\a:" to "a:" would turn a file of the current folder into a drive: a relative first
  // element holding a colon keeps a ".\" before it.
  if (f == PathFlavour::Windows && vol == 0 && !IsSep(cleaned[0], f) &&
      cleaned.substr(0, cleaned.find(Sep(f))).find(':') != std::string::npos) {
    cleaned.insert(0, ".\\");
  }
  return volume + cleaned;
}

std::string JoinPath(std::initializer_list<std::string_view> parts, PathFlavour f) {
  std::string joined;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    // A bare drive ("C:") names the drive's current folder, so "C:" and "a" join to "C:a".
    const bool bareDrive = f == PathFlavour::Windows && joined.size() == 2 && joined[1] == ':';
    if (!joined.empty() && !bareDrive) joined += Sep(f);
    joined.append(part);
  }
  return joined.empty() ? joined : CleanPath(joined, f);
}

std::string BaseName(std::string_view p, PathFlavour f) {
  if (p.empty()) return ".";
  while (p.size() > 0 && IsSep(p.back(), f)) p.remove_suffix(1);
  p = p.substr(VolumeLength(p, f));
  std::size_t i = p.size();
  while (i > 0 && !IsSep(p[i - 1], f)) --i;
  p = p.substr(i);
  if (p.empty()) return std::string(1, Sep(f));
  return std::string(p);
}

std::string DirName(std::string_view p, PathFlavour f) {
  const std::size_t vol = VolumeLength(p, f);
  std::size_t i = p.size();
  while (i > vol && !IsSep(p[i - 1], f)) --i;
  std::string dir = CleanPath(p.substr(vol, i - vol), f);
  if (dir == "." && vol > 2) return std::string(p.substr(0, vol));
  return std::string(p.substr(0, vol)) + dir;
}

bool IsAbsolutePath(std::string_view p, PathFlavour f) {
  if (f == PathFlavour::Posix) return !p.empty() && p[0] == '/';
  // A rooted path without a drive is relative to the current drive; "C:a" to the drive's current folder.
  const std::size_t vol = VolumeLength(p, f);
  if (vol == 0) return false;
  if (vol > 2) return true;
  return p.size() > vol && IsSep(p[vol], f);
}

std::string ImpossiblePathReason(std::string_view p, PathFlavour f) {
  if (p.find('\0') != std::string_view::npos) return "it holds a NUL byte";
  if (f != PathFlavour::Windows) return "";
  // Only what follows the volume (a drive's colon, a share's server and name) is looked at.
  const std::size_t volume = VolumeLength(p, f);
  for (std::size_t i = volume; i < p.size(); ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || std::string_view("<>\"|?*:").find(static_cast<char>(c)) != std::string_view::npos) {
      return "it holds a character no Windows name may hold";
    }
  }
  return "";
}

bool SamePlace(std::string_view a, std::string_view b, PathFlavour f) { return CleanPath(a, f) == CleanPath(b, f); }

}  // namespace base
