#include "support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace testing_support {

namespace {

int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

}  // namespace

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("no free port");
  ::close(fd);
  return ntohs(addr.sin_port);
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const EnvVars& env) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> envTexts;
  for (char** e = environ; *e; ++e) {
    std::string text = *e;
    bool replaced = false;
    for (const auto& [name, value] : env) replaced |= text.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) envTexts.push_back(text);
  }
  for (const auto& [name, value] : env) envTexts.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envTexts) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  outReader_ = std::thread(&ChildProcess::Pump, this, out[0], &out_);
  errReader_ = std::thread(&ChildProcess::Pump, this, err[0], &err_);
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  outReader_.join();
  errReader_.join();
}

void ChildProcess::Pump(int fd, std::string* sink) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::scoped_lock lock(mutex_);
    sink->append(buffer, static_cast<std::size_t>(n));
    changed_.notify_all();
  }
  ::close(fd);
  std::scoped_lock lock(mutex_);
  ++streamsEnded_;
  changed_.notify_all();
}

std::string ChildProcess::WaitForLine(std::string_view needle, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::string found;
  changed_.wait_for(lock, timeout, [&] {
    std::size_t begin = 0;
    for (std::size_t end; (end = out_.find('\n', begin)) != std::string::npos; begin = end + 1) {
      std::string_view line(out_.data() + begin, end - begin);
      if (line.find(needle) != std::string_view::npos) {
        found = std::string(line);
        return true;
      }
    }
    return false;
  });
  return found;
}

std::string ChildProcess::Stdout() {
  std::scoped_lock lock(mutex_);
  return out_;
}

std::string ChildProcess::Stderr() {
  std::scoped_lock lock(mutex_);
  return err_;
}

void ChildProcess::Signal(int signal) { ::kill(pid_, signal); }

bool ChildProcess::Running() {
  std::scoped_lock lock(mutex_);
  if (status_ >= 0) return false;
  int raw = 0;
  if (::waitpid(pid_, &raw, WNOHANG) != pid_) return true;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return false;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // What the process wrote last may still be in the pipes; a child it left running may hold them open.
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(1), [this] { return streamsEnded_ == 2; });
  return status_;
}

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
  while (Running() && std::chrono::steady_clock::now() < deadline) {
    int fd = Connect(port_);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string HTTPResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  return "";
}

bool HTTPResponse::HasHeader(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return true;
  return false;
}

namespace {

enum class AfterSending { HalfClose, KeepOpen };

RawAnswers Exchange(int port, const std::string& bytes, AfterSending after) {
  RawAnswers answers;
  int fd = Connect(port);
  if (fd < 0) return answers;
  for (std::size_t sent = 0; sent < bytes.size();) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Half-close: the server sees the end of what we send and closes after its answers.
  if (after == AfterSending::HalfClose) ::shutdown(fd, SHUT_WR);
  char buffer[65536];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answers.Bytes.append(buffer, static_cast<std::size_t>(n));
  answers.Closed = n == 0 || errno == ECONNRESET;
  ::close(fd);
  return answers;
}

}  // namespace

std::string RawExchange(int port, const std::string& bytes) {
  return Exchange(port, bytes, AfterSending::HalfClose).Bytes;
}

RawAnswers RawExchangeKeepingOpen(int port, const std::string& bytes) {
  return Exchange(port, bytes, AfterSending::KeepOpen);
}

HTTPResponse ParseResponse(const std::string& raw) {
  HTTPResponse r;
  std::size_t headEnd = raw.find("\r\n\r\n");
  if (raw.size() < 12 || headEnd == std::string::npos) return r;
  r.Status = std::atoi(raw.c_str() + 9);
  std::size_t line = raw.find("\r\n") + 2;
  while (line < headEnd) {
    std::size_t end = raw.find("\r\n", line);
    std::string text = raw.substr(line, end - line);
    std::size_t colon = text.find(':');
    std::size_t value = text.find_first_not_of(' ', colon + 1);
    r.Headers.emplace_back(text.substr(0, colon), value == std::string::npos ? "" : text.substr(value));
    line = end + 2;
  }
  r.Body = raw.substr(headEnd + 4);
  if (r.HasHeader("Content-Length"))
    r.Body.resize(std::min<std::size_t>(r.Body.size(), std::stoull(r.Header("Content-Length"))));
  return r;
}

HTTPResponse Request(int port, const std::string& method, const std::string& target, const std::string& body,
                     const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string raw = method + " " + target + " HTTP/1.1\r\n";
  bool hasHost = false;
  for (const auto& [name, value] : headers) {
    hasHost |= strcasecmp(name.c_str(), "Host") == 0;
    raw += name + ": " + value + "\r\n";
  }
  if (!hasHost) raw += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  raw += "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return ParseResponse(RawExchange(port, raw));
}

}  // namespace testing_support
