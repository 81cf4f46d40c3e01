/*
 * Starts a server binary, directly or through a launcher, and holds up the constructor until its
 * port accepts connections. The public constructor settles arguments and port in one step and
 * passes both to the private one, so the port waited on is the one on the command line. Process
 * handling itself comes from ChildProcess.
 */
#include "support/server_process.h"

#include <unistd.h>

#include <cstdlib>

namespace testing_support {

// The first port option with a value after it decides, and the arguments stay as they are;
// otherwise a free port is put in front.
ServerProcess::Launch ServerProcess::WithPort(std::vector<std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "-port" || args[i] == "--port") && i + 1 < args.size())
      return {args, std::atoi(args[i + 1].c_str())};
  }
  int port = FreePort();
  args.insert(args.begin(), {"-port", std::to_string(port)});
  return {args, port};
}

ServerProcess::ServerProcess(std::vector<std::string> args, const EnvVars& env,
                             const std::vector<std::string>& launcher, const std::string& binary)
    : ServerProcess(Launched{}, WithPort(std::move(args)), env, launcher, binary) {}

namespace {

// A cache home given by the caller wins; otherwise the server gets the one passed as home.
EnvVars WithCacheHome(EnvVars env, const std::string& home) {
  for (const auto& [name, value] : env) {
    if (name == "XDG_CACHE_HOME") return env;
  }
  env.emplace_back("XDG_CACHE_HOME", home);
  return env;
}

}  // namespace

ServerProcess::Launch ServerProcess::Behind(const std::vector<std::string>& launcher, const std::string& binary,
                                            Launch launch) {
  // The launcher's first word becomes the program: {"nice", "-n", "5"} runs nice with -n 5, the
  // binary and then the server's arguments.
  if (launcher.empty()) return launch;
  std::vector<std::string> args(launcher.begin() + 1, launcher.end());
  args.push_back(binary);
  args.insert(args.end(), launch.Args.begin(), launch.Args.end());
  return {args, launch.Port};
}

ServerProcess::ServerProcess(Launched, Launch launch, const EnvVars& env, const std::vector<std::string>& launcher,
                             const std::string& binary)
    : ChildProcess(launcher.empty() ? binary : launcher.front(), Behind(launcher, binary, launch).Args,
                   WithCacheHome(env, cacheHome_.Path())),
      port_(launch.Port) {
  if (port_ == 0) return;  // the OS picks the port; nothing to wait on
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Stops early if the process ends. Neither that nor running out of time is reported here; the
  // constructor simply returns.
  while (Running() && std::chrono::steady_clock::now() < deadline) {
    int fd = ConnectLoopback(port_);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testing_support
