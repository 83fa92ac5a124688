/*
 * Starts a program with fork and execv, clears the child's signal mask, adds the given environment
 * on top of the inherited one and sends stdout and stderr, appended, to one file. Running, Wait
 * and Stop share ended_. It stays empty until the child has been reaped, then holds how it ended.
 * Once it is set, no method calls waitpid again, because a reaped pid cannot be waited for twice.
 * The destructor stops the child only while ended_ is still empty.
 */
#include "bench/soak/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace vq::soak {
namespace {

// For example, exit status 3 gives "exit 3", and a child killed by SIGTERM gives "signal 15".
std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& environment,
                           const std::string& outputFile) {
  // argv is built before the fork. Its pointers borrow from `command`, which stays alive in the
  // child until execv copies them.
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::system_error(errno, std::system_category(), "fork");
  // The signal mask is inherited through fork and execv. Clearing it lets SIGTERM from Stop reach
  // the program, even when the caller has blocked it.
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    // If the file cannot be opened, the program writes to the stdout and stderr it inherited.
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(out);
    }
    // execv does not search PATH, so command[0] must be a path. It returns only on failure, and
    // _exit then leaves the parent's stdio buffers and exit handlers untouched.
    execv(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  // A child that was already reaped is not signalled again.
  if (ended_.empty()) Stop();
}

bool ChildProcess::Running() {
  if (!ended_.empty()) return false;
  int status = 0;
  // With WNOHANG this returns 0 while the child still runs, so ended_ is set only when the child
  // is actually reaped.
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) ended_ = Describe(status);
  return ended_.empty();
}

std::string ChildProcess::Wait() {
  while (ended_.empty()) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, 0);
    if (done == pid_) ended_ = Describe(status);
    // An interrupted wait is retried. Any other error ends the loop as "lost" instead of spinning.
    if (done < 0 && errno != EINTR) ended_ = "lost";
  }
  return ended_;
}

std::string ChildProcess::Stop() {
  // Running reaps a child that has already ended, so only a live process gets SIGTERM.
  if (Running()) kill(pid_, SIGTERM);
  return Wait();
}

}  // namespace vq::soak
