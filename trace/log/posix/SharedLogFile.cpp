/*
 * Opens a log file for reading on POSIX and reads it at explicit offsets, so no shared file
 * position is involved. The file is read while another program may still append to it, so its size
 * and modification time are asked for on each call rather than kept. Open and system errors become
 * LogReadError with the system's text; only ModifiedLocalTime reports failure as an empty result
 * instead.
 */
#include "trace/log/SharedLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/IoError.h"
#include "platform/PlainFile.h"

namespace vq::trace {

// POSIX files have no share modes: any other program may append while this one reads.
SharedLogFile SharedLogFile::Open(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw LogReadError(std::strerror(errno));
  return SharedLogFile(fd);
}

SharedLogFile SharedLogFile::OpenPlain(const std::string& path) {
  try {
    return SharedLogFile(OpenPlainFile(path, PlainFileUse::SharedRead));
  } catch (const EInOutError& error) {
    throw LogReadError(error.ErrorCode() == NotPlainFileCode ? "not a regular file"
                                                             : std::strerror(error.ErrorCode()));
  }
}

SharedLogFile::~SharedLogFile() {
  // A moved-from object holds -1 and closes nothing.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

SharedLogFile::SharedLogFile(SharedLogFile&& other) noexcept : handle_(other.handle_) {
  // Leaves the source with -1 so only one object ever closes the descriptor.
  other.handle_ = -1;
}

std::size_t SharedLogFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
  for (;;) {
    // pread reads at the offset without moving the file position; it may return fewer bytes than
    // asked, and 0 at end of file.
    const ssize_t got =
        ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    // A read cut short by a signal is retried; any other error is thrown.
    if (errno != EINTR) throw LogReadError(std::strerror(errno));
  }
}

std::uint64_t SharedLogFile::Size() {
  struct stat status {};
  if (::fstat(static_cast<int>(handle_), &status) != 0) throw LogReadError(std::strerror(errno));
  // Each call reports the size at that moment, which grows while the log is being appended to.
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<LocalSeconds> SharedLogFile::ModifiedLocalTime() {
  struct stat status {};
  if (::fstat(static_cast<int>(handle_), &status) != 0) return std::nullopt;
  std::tm local{};
  // localtime_r converts with the local time zone without the shared static buffer of localtime.
  if (::localtime_r(&status.st_mtime, &local) == nullptr) return std::nullopt;
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to civil numbering.
  return LocalSecondsFromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec});
}

}  // namespace vq::trace
