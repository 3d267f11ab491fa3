#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace simtest {

// A child process with pipes on its stdin and stdout (stderr goes to stdout). Used to run the
// simulator and the system curl and openssl tools.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  bool start(const std::vector<std::string>& argv);
  bool write(const std::string& bytes);
  void closeStdin();

  // Reads until `needle` shows up in the output (true) or the timeout passes / output ends.
  bool waitForOutput(const std::string& needle, std::chrono::milliseconds timeout);
  // Reads everything up to the end of the output, then reaps the process; returns the exit code
  // (128 + signal when killed, -1 on timeout).
  int finish(std::chrono::milliseconds timeout);
  // Sends a signal and reaps the process; returns the exit code as `finish` does.
  int stop(int signal, std::chrono::milliseconds timeout);

  const std::string& output() const { return output_; }
  bool running() const { return pid_ > 0; }

 private:
  // Reads what is there within `timeout`; false when the output has ended.
  bool readSome(std::chrono::milliseconds timeout);
  int reap(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string output_;
};

struct CommandResult {
  int exitCode = -1;
  std::string output;
};

// Runs a command to its end with `input` on its stdin.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = "",
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace simtest
