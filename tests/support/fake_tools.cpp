/*
 * Writes shell scripts that stand in for the image compressors and reads back what they logged.
 * Each script is the prelude, which logs the call and sets $in and $out, followed by the body a
 * test supplies. The logs are dot files in the same folder as the scripts, so one object can both
 * set up the tools and report on them.
 */
#include "support/fake_tools.h"

#include <filesystem>
#include <sstream>

namespace testing_support {

namespace {

constexpr const char* kCompressors[] = {"pngquant-mod", "advpng", "advdef",   "cjpeg-mod",
                                        "gifsicle",     "cwebp",  "gif2webp", "avifenc"};

// Records the call beside the scripts, then finds the input and output in each tool's argument order.
std::string Prelude(const std::string& dir) {
  // The call log is appended to, while .cwd and .args are overwritten and so describe the last
  // call alone. By default $in is the last argument: "cwebp -o b.webp a.png" gives b.webp as $out
  // and a.png as $in.
  return "#!/bin/sh\n"
         "{ printf '%s' \"${0##*/}\"; printf ' %s' \"$@\"; printf '\\n'; } >> '" +
         dir + "/.calls'\n" + "printf '%s' \"$PWD\" > '" + dir + "/.cwd'\n" + "printf '%s\\0' \"$@\" > '" + dir +
         "/.args'\n" + R"sh(out=""; in=""; prev=""
for a in "$@"; do
  case "$a" in --output=*) out="${a#--output=}" ;; esac
  [ "$prev" = "-o" ] && out="$a"
  prev="$a"; in="$a"
done
case "${0##*/}" in
  pngquant-mod) in="$1" ;;
  advpng|advdef) out="$in" ;;
esac
)sh";
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  // A separator at the end adds no empty part: "a\nb\n" gives two parts, and an empty text gives
  // none.
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

}  // namespace

FakeTools::FakeTools() : own_(std::make_unique<TempDir>()), dir_(*own_ / "bin") {
  std::filesystem::create_directories(dir_);
  ClearCalls();
}

FakeTools::FakeTools(std::string dir) : dir_(std::move(dir)) {
  std::filesystem::create_directories(dir_);
  ClearCalls();
}

// The body comes last, so its exit status becomes that of the tool.
void FakeTools::Add(const std::string& name, const std::string& body, unsigned mode) const {
  WriteFile(dir_ + "/" + name, Prelude(dir_) + body + "\n", mode);
}

void FakeTools::AddAll(const std::string& body) const {
  for (const char* tool : kCompressors) Add(tool, body);
}

void FakeTools::AddAllWriting(const std::string& producer) const {
  AddAll("case \"${0##*/}\" in\n  advpng|advdef) ;;\n  cjpeg-mod) " + producer + " ;;\n  *) " + producer +
         " > \"$out\" ;;\nesac");
}

void FakeTools::AddAllWritingZeros(int size) const { AddAllWriting("head -c " + std::to_string(size) + " /dev/zero"); }

void FakeTools::AddAllWritingBytes(const std::string& bytes) const {
  // Kept in a file rather than in the script, so that quotes and NUL bytes need no escaping.
  WriteFile(dir_ + "/.result", bytes);
  AddAllWriting("cat '" + dir_ + "/.result'");
}

void FakeTools::ClearCalls() const { WriteFile(dir_ + "/.calls", ""); }

std::vector<std::string> FakeTools::Calls() const { return Split(ReadFile(dir_ + "/.calls"), '\n'); }

std::string FakeTools::CallLog() const { return ReadFile(dir_ + "/.calls"); }

std::string FakeTools::LastWorkingDir() const { return ReadFile(dir_ + "/.cwd"); }

// An argument cannot contain a NUL, so blanks and line feeds inside one survive here, unlike in
// Calls.
std::vector<std::string> FakeTools::LastArgs() const { return Split(ReadFile(dir_ + "/.args"), '\0'); }

}  // namespace testing_support
