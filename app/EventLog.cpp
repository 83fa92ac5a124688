#include "app/EventLog.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

#include "trace/log/LogNames.h"

#ifdef _WIN32
#include "platform/AppendFile.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vq {
namespace {

void ToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

#ifdef _WIN32
void AppendWholeLine(const std::string& path, const std::string& line) {
  AppendFile file = AppendFile::Open(path);
  file.WriteWholeLine(line);
  file.Close();
}
#else
[[noreturn]] void Fail(const char* step) {
  throw std::system_error(errno, std::generic_category(), step);
}

// The descriptor closed on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Never through a link, never blocking on a pipe or a device, and only into a plain file.
void AppendWholeLine(const std::string& path, const std::string& line) {
  Descriptor file{::open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644)};
  if (file.fd < 0) Fail("open");
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) Fail("stat");
  if (!S_ISREG(status.st_mode)) {
    errno = EINVAL;
    Fail("not a plain file");
  }
  const ssize_t written = ::write(file.fd, line.data(), line.size());
  if (written != static_cast<ssize_t>(line.size())) {
    const int code = written < 0 ? errno : ENOSPC;
    // Never a partial line: the next reader would take it for a torn one.
    if (::ftruncate(file.fd, status.st_size) != 0) {
    }
    errno = code;
    Fail("write");
  }
  const int fd = std::exchange(file.fd, -1);
  if (::close(fd) != 0) Fail("close");
}
#endif

}  // namespace

std::string EventLogPath(const DocumentsPathFn& documents) {
  return documents() + trace::EventLogFileName;
}

EventLog::EventLog(DocumentsPathFn documents, Complaint complain)
    : documents_(std::move(documents)),
      complain_(complain ? std::move(complain) : Complaint(ToStandardError)) {}

void EventLog::Append(const std::string& line) noexcept {
  std::string path;
  try {
    path = EventLogPath(documents_);
    AppendWholeLine(path, line + "\n");
    told_ = false;
  } catch (const std::exception& error) {
    if (told_) return;
    told_ = true;
    try {
      complain_("velquor-location-optimizer: cannot write the event log " + path + ": " +
                error.what() + " (the measuring and its log go on)");
    } catch (...) {
    }
  }
}

}  // namespace vq
