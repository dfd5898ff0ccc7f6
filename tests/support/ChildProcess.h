#pragma once
// Programs a test starts and stops: the services server binary, redis-server,
// the game. Each runs with its standard output and error in files, is stopped
// by the test that started it (the destructor stops it too), and every wait
// is bounded.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

/// A TCP port on 127.0.0.1 that was free a moment ago (0 when none was found).
inline int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

/// The full path of `program` found on PATH, or nothing.
inline std::optional<std::filesystem::path> FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

/// The whole text of `file` (empty when it cannot be read).
inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ChildProcess {
 public:
  /// Starts argv[0] with `argv`, output into `outFile` and `errFile`, and
  /// `extraEnv` ("NAME=value") added to this process's environment.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
               const std::filesystem::path& errFile, const std::vector<std::string>& extraEnv = {})
      : out_(outFile), err_(errFile) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &files, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  /// True while the program has not exited.
  bool Running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Reap(status);
    return !exited_;
  }

  /// Waits up to `limit` for the program to exit on its own; then kills it.
  /// Returns the exit status (128 + signal when a signal ended it).
  int Wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (Running()) {
      kill(pid_, SIGKILL);
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_) Reap(status);
    }
    return exitStatus_;
  }

  /// Sends `signal`, then waits as Wait does (5 s by default).
  int Stop(int signal = SIGTERM, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    if (Running()) kill(pid_, signal);
    return pid_ > 0 ? Wait(limit) : -1;
  }

  /// Waits up to `limit` until standard output holds a line starting with
  /// `prefix`; returns the rest of that line, or nothing.
  std::optional<std::string> AwaitLine(const std::string& prefix, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    do {
      std::stringstream lines(ReadText(out_));
      for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0 && !lines.eof()) return line.substr(prefix.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Running() && std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }

  std::string Output() const { return ReadText(out_); }
  std::string Errors() const { return ReadText(err_); }

 private:
  void Reap(int status) {
    exited_ = true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitStatus_ = -1;
  std::filesystem::path out_, err_;
};

}  // namespace testing_support
