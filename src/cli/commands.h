#pragma once

#include <optional>
#include <string>
#include <vector>

// The subcommands: `zorv compress`, `zorv restore`, `zorv history` and `zorv keep` work on the images and the cache
// folder with the same engine as the server, print what they did and exit. Each takes the arguments
// after its name and returns the process's exit status: 0 done, 1 something failed, 2 a usage error.
namespace cli {

int Compress(const std::vector<std::string>& args);
int Restore(const std::vector<std::string>& args);
int History(const std::vector<std::string>& args);
int Keep(const std::vector<std::string>& args);

// The exit status of the subcommand that args[1] names, run on the rest; nothing when args[1] names none
// (zorv is the server then).
std::optional<int> RunSubcommand(const std::vector<std::string>& args);
// The subcommands for the server's usage text, one line each.
std::string SubcommandsUsage();

}  // namespace cli
