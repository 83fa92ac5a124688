#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "platform/IoError.h"
#include "platform/PlainFile.h"

namespace vq {
namespace {

// The error code of a write that did not take the whole line.
int WriteWhole(int fd, std::string_view line) {
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) return errno;
  // A regular file takes fewer bytes than offered only when its filesystem has run out of room.
  if (static_cast<std::size_t>(written) != line.size()) return ENOSPC;
  return 0;
}

// Best effort: the error that made the cut-back necessary is what the caller must hear,
// whatever the cut-back itself meets.
void CutBack(int fd, std::int64_t size) {
  [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(size));
}

}  // namespace

AppendFile AppendFile::Open(const std::string& path) {
  return AppendFile(OpenPlainFile(path, PlainFileUse::Append));
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lineStart_(other.lineStart_) {}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

void AppendFile::WriteWholeLine(std::string_view line) {
  if (fd_ < 0) throw EInOutError(EBADF);
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    const int error = errno;
    Close();
    throw EInOutError(error);
  }
  if (const int error = WriteWhole(fd_, line); error != 0) {
    CutBack(fd_, status.st_size);
    ::close(std::exchange(fd_, -1));
    throw EInOutError(error);
  }
  lineStart_ = status.st_size;
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  // A network file system may report a write error only when the file is closed, and then
  // the line may be stored in part. Linux releases the descriptor even when close fails, so
  // a second descriptor of the same open file is kept through the close to cut the line back.
  const int spare = lineStart_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  if (::close(std::exchange(fd_, -1)) != 0) {
    const int error = errno;
    if (spare >= 0) {
      CutBack(spare, lineStart_);
      ::close(spare);
    }
    throw EInOutError(error);
  }
  if (spare >= 0) ::close(spare);
}

}  // namespace vq
