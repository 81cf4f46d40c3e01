// A compressor's stand-in for the tests on Windows, where a test cannot start shell scripts. It follows a
// plan in the file beside it with its own name and ".plan" (tools/pngquant-mod.exe reads
// tools/pngquant-mod.plan), one step a line:
//   record FILE              appends its arguments to FILE, each ended by a NUL, then a line feed
//   copy FROM TO [N]         copies the first N bytes (all without N) of FROM to TO ("-": standard output)
//   stdout TEXT / stderr TEXT  writes the rest of the line and a line feed
//   env NAME                 writes the environment variable's value ("unset" when it is not) and a line feed
//   sleep MS                 sleeps
//   wait-while-exists FILE   waits until FILE is gone
//   spawn-sleeper FILE       starts a child of its own that counts into FILE every 20 ms, and waits for it
//   exit CODE                ends with CODE
// FROM, TO and FILE may name an argument: $N (from 1), $last, $after:OPTION (the argument after OPTION),
// $strip:PREFIX (the argument that starts with PREFIX, without it).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"

namespace {

namespace fs = std::filesystem;

std::string UTF8(const wchar_t* text) {
  const std::u8string bytes = fs::path(text).u8string();
  return std::string(bytes.begin(), bytes.end());
}

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Resolve(const std::string& word, const std::vector<std::string>& args) {
  if (word == "$last") return args.empty() ? "" : args.back();
  if (word.starts_with("$after:")) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == word.substr(7)) return args[i + 1];
    }
    return "";
  }
  if (word.starts_with("$strip:")) {
    for (const std::string& arg : args) {
      if (arg.starts_with(word.substr(7))) return arg.substr(word.size() - 7);
    }
    return "";
  }
  if (word.size() > 1 && word[0] == '$') {
    const std::size_t n = std::strtoul(word.c_str() + 1, nullptr, 10);
    return n >= 1 && n <= args.size() ? args[n - 1] : "";
  }
  return word;
}

void Record(const std::string& file, const std::vector<std::string>& args) {
  std::ofstream out(PathOf(file), std::ios::binary | std::ios::app);
  for (const std::string& arg : args) out << arg << '\0';
  out << '\n';
}

void Copy(const std::string& from, const std::string& to, long long limit) {
  std::ifstream in(PathOf(from), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (limit >= 0 && static_cast<std::size_t>(limit) < bytes.size()) bytes.resize(static_cast<std::size_t>(limit));
  if (to == "-") {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    return;
  }
  std::ofstream(PathOf(to), std::ios::binary | std::ios::trunc) << bytes;
}

[[noreturn]] void Sleeper(const std::string& file) {
  for (long long count = 1;; ++count) {
    std::ofstream(PathOf(file), std::ios::trunc) << count;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int Follow(const fs::path& self, const std::vector<std::string>& args) {
  fs::path plan = self;
  plan.replace_extension(".plan");
  std::ifstream steps(plan);
  std::string line;
  while (std::getline(steps, line)) {
    std::istringstream words(line);
    std::string step;
    words >> step;
    std::string rest;
    std::getline(words >> std::ws, rest);
    std::istringstream parts(rest);
    std::string first, second, third;
    parts >> first >> second >> third;
    if (step == "record") Record(Resolve(first, args), args);
    if (step == "copy") Copy(Resolve(first, args), Resolve(second, args), third.empty() ? -1 : std::stoll(third));
    if (step == "stdout") std::cout << rest << '\n' << std::flush;
    if (step == "stderr") std::cerr << rest << '\n' << std::flush;
    if (step == "env") {
      const char* value = std::getenv(first.c_str());
      std::cout << (value ? value : "unset") << '\n' << std::flush;
    }
    if (step == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(first)));
    if (step == "wait-while-exists") {
      while (fs::exists(PathOf(Resolve(first, args)))) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (step == "spawn-sleeper") {
      const std::u8string selfName = self.u8string();
      (void)platform::RunProcess(std::string(selfName.begin(), selfName.end()), {"--sleeper", Resolve(first, args)});
    }
    if (step == "exit") return std::stoi(first);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(UTF8(argv[i]));
  if (args.size() == 2 && args[0] == "--sleeper") Sleeper(args[1]);
  return Follow(fs::path(argv[0]), args);
}
