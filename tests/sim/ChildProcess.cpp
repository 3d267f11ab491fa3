#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0) stop(SIGKILL, std::chrono::seconds(5));
  closeFd(stdin_);
  closeFd(stdout_);
}

bool ChildProcess::start(const std::vector<std::string>& argv) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    // The test binary may ignore or block signals; the child starts with the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid_ < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  stdin_ = in[1];
  stdout_ = out[0];
  return true;
}

bool ChildProcess::write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(stdin_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void ChildProcess::closeStdin() { closeFd(stdin_); }

bool ChildProcess::readSome(std::chrono::milliseconds timeout) {
  if (stdout_ < 0) return false;
  pollfd p{stdout_, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[4096];
  const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
  if (n <= 0) {
    closeFd(stdout_);
    return false;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool ChildProcess::waitForOutput(const std::string& needle, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (output_.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !readSome(left)) return output_.find(needle) != std::string::npos;
  }
  return true;
}

int ChildProcess::reap(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (pid_ > 0) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return exitCodeOf(status);
    }
    if (Clock::now() >= deadline) return -1;
    // Keep draining output so that a chatty child never blocks on a full pipe.
    if (!readSome(std::chrono::milliseconds(10))) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

int ChildProcess::finish(std::chrono::milliseconds timeout) {
  closeStdin();
  const auto deadline = Clock::now() + timeout;
  while (stdout_ >= 0 && Clock::now() < deadline) {
    if (!readSome(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) break;
  }
  return reap(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

int ChildProcess::stop(int signal, std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  const int code = reap(timeout);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(std::chrono::seconds(5));
  }
  closeStdin();
  return code;
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::milliseconds timeout) {
  ChildProcess child;
  CommandResult result;
  if (!child.start(argv)) return result;
  if (!input.empty()) child.write(input);
  result.exitCode = child.finish(timeout);
  if (child.running()) result.exitCode = child.stop(SIGKILL, std::chrono::seconds(5));
  result.output = child.output();
  return result;
}

}  // namespace simtest
