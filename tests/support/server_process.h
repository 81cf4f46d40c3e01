#pragma once

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/http_client.h"
#include "support/test_support.h"

// Starting the built server for end-to-end tests; only the programs that start it compile this.
namespace testing_support {

// A cache folder of the server's own for the test's duration, so that servers started side by side never
// share one (the second would refuse to start).
class OwnCacheHome {
 protected:
  TempDir cacheHome_;
};

// The zorv binary (the build's, unless `binary` names another) on a free port (unless args name -port):
// waits until it accepts connections. Its default cache folder lies in a temporary folder of its own
// unless env names XDG_CACHE_HOME. A launcher, such as {"/usr/bin/prlimit", "--nofile=1024:1024"}, runs
// the binary.
class ServerProcess : private OwnCacheHome, public ChildProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args = {}, const EnvVars& env = {},
                         const std::vector<std::string>& launcher = {}, const std::string& binary = ZORV_BINARY);
  int Port() const { return port_; }

 private:
  struct Launch {
    std::vector<std::string> Args;
    int Port;
  };
  static Launch WithPort(std::vector<std::string> args);
  // The launcher's arguments, the binary, then the binary's arguments.
  static Launch Behind(const std::vector<std::string>& launcher, const std::string& binary, Launch launch);
  struct Launched {};
  ServerProcess(Launched, Launch launch, const EnvVars& env, const std::vector<std::string>& launcher,
                const std::string& binary);
  int port_;
};

}  // namespace testing_support
